#include "configurationform.h"
#include "base/errorreport.h"

#include "scantest.h"

#include "events/client.h"
#include "events/exceptiontext.h"
#include "events/uiqueue.h"
#include "shell/editbehaviour.h"
#include "connectiontest.h"
#include "locationexample.h"
#include "plainhttpwarning.h"
#include "shell/regional.h"
#include "settings/config.h"
#include "ui_configurationform.h"
#include "web/serveraddress.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const QString kNoLimit = QStringLiteral("0 = no limit");

// Max Quantity: a sign, digits, and the decimal marks a person may type for
// a fraction. Letters and blanks are refused as they are typed; a fraction
// stays visible ("2.5", never "25" with the point dropped) and is named as
// not a whole number. At most 12 characters.
class TMaxQuantityValidator : public QValidator
{
public:
  using QValidator::QValidator;

  State validate(QString &input, int &) const override
  {
    static const QRegularExpression allowed(QStringLiteral("\\A[+-]?[0-9.,]{0,11}\\z"));
    if (!allowed.match(input).hasMatch())
      return Invalid;
    return TRegional::ParseInteger(input) ? Acceptable : Intermediate;
  }
};

// The look of a label from the style sheet's dynamic property.
void Restyle(QWidget *widget, const char *property, const QVariant &value)
{
  widget->setProperty(property, value);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

TConfigurationForm::TConfigurationForm(QWidget *owner) : TScreen(owner), ui(std::make_unique<Ui::TConfigurationForm>())
{
  ui->setupUi(this);

  TEditBehaviour::SetKeyboard(ui->ServerAddressEdit, TKeyboardKind::Url);
  TEditBehaviour::SetKeyboard(ui->ServerUsernameEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::SetKeyboard(ui->ServerPasswordEdit, TKeyboardKind::Password);
  TEditBehaviour::SetKeyboard(ui->UserCodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->UserCodeEdit);
  TEditBehaviour::SetKeyboard(ui->BranchCodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->BranchCodeEdit);
  TEditBehaviour::SetKeyboard(ui->LocationMaskEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::SetKeyboard(ui->MaxQuantityEdit, TKeyboardKind::NumberPad);
  ui->MaxQuantityEdit->setValidator(new TMaxQuantityValidator(ui->MaxQuantityEdit));
  for (QLineEdit *edit : {ui->ServerAddressEdit, ui->ServerUsernameEdit, ui->ServerPasswordEdit, ui->UserCodeEdit,
                          ui->BranchCodeEdit, ui->LocationMaskEdit, ui->MaxQuantityEdit}) {
    TEditBehaviour::Attach(edit)->OnEnter(this, &TConfigurationForm::EditSelectAll);
    // Left, the field shows the start of its text again (eventFilter).
    edit->installEventFilter(this);
  }
  // Room for the connection test's answer, whatever it is: the rows below
  // never move when it comes.
  ui->ConnectionLabel->ensurePolished();
  const QMargins margins = ui->ConnectionLabel->contentsMargins();
  const QString lines = QStringList(kResultLines, QStringLiteral("X")).join(u'\n');
  ui->ConnectionLabel->setFixedHeight(
    QFontMetrics(ui->ConnectionLabel->font()).boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, lines).height() +
    margins.top() + margins.bottom());
  // Like every scan field: capitals, the GS separator kept.
  TEditBehaviour::SetKeyboard(ui->ScanTestEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->ScanTestEdit);
  TEditBehaviour::Attach(ui->ScanTestEdit)
    ->OnEnter(this, &TConfigurationForm::EditSelectAll)
    ->OnKeyUp(this, &TConfigurationForm::ScanTestEditKeyUp);

  FormCreate();

  // After filling: from here on a change of the address or user name empties
  // the password field; only a password typed after that is applied.
  connect(ui->ServerPasswordEdit, &QLineEdit::textEdited, this, [this] { fPasswordEdited = true; });
  connect(ui->ServerAddressEdit, &QLineEdit::textChanged, this, &TConfigurationForm::LoginEdited);
  connect(ui->ServerUsernameEdit, &QLineEdit::textChanged, this, &TConfigurationForm::LoginEdited);
  connect(ui->ServerAddressEdit, &QLineEdit::textChanged, this, &TConfigurationForm::ServerAddressChanged);
  connect(ui->LocationMaskEdit, &QLineEdit::textChanged, this, &TConfigurationForm::LocationMaskChanged);
  connect(ui->MaxQuantityEdit, &QLineEdit::textChanged, this, &TConfigurationForm::MaxQuantityChanged);
  connect(ui->TestConnectionButton, &QPushButton::clicked, this,
          [this] { TUiQueue::Guard([this] { TestConnectionButtonClick(); }); });
  ServerAddressChanged();
  LocationMaskChanged();
  MaxQuantityChanged();

  if (owner) {
    fWindow = owner->window();
    fWindow->installEventFilter(this);
  }
}

TConfigurationForm::~TConfigurationForm()
{
  FormDestroy();
}

void TConfigurationForm::FormCreate()
{
  // Config() loads the settings on first use and throws when they cannot be
  // read; the screen is then not created.
  TConfig &config = Config();
  ui->ServerAddressEdit->setText(config.ServerAddress());
  ui->ServerUsernameEdit->setText(config.ServerUsername());
  ui->ServerPasswordEdit->setText(config.ServerPassword());
  ui->UserCodeEdit->setText(config.UserCode());
  ui->BranchCodeEdit->setText(config.BranchCode());
  ui->LocationMaskEdit->setText(config.LocationMask());
  ui->MaxQuantityEdit->setText(QString::number(config.MaxQuantity()));
  // Each field shows the start of its text.
  for (QLineEdit *edit : {ui->ServerAddressEdit, ui->ServerUsernameEdit, ui->ServerPasswordEdit, ui->UserCodeEdit,
                          ui->BranchCodeEdit, ui->LocationMaskEdit, ui->MaxQuantityEdit})
    edit->setCursorPosition(0);
}

QLabel *TConfigurationForm::ServerAddressHint() const
{
  return ui->ServerAddressHint;
}
QLabel *TConfigurationForm::LocationMaskHint() const
{
  return ui->LocationMaskHint;
}
QLabel *TConfigurationForm::MaxQuantityHint() const
{
  return ui->MaxQuantityHint;
}
QPushButton *TConfigurationForm::TestConnectionButton() const
{
  return ui->TestConnectionButton;
}
QLabel *TConfigurationForm::ConnectionLabel() const
{
  return ui->ConnectionLabel;
}

void TConfigurationForm::ServerAddressChanged()
{
  const bool plain = TPlainHttpWarning::Applies(ui->ServerAddressEdit->text());
  ui->ServerAddressHint->setText(plain ? TPlainHttpWarning::kText : QString());
  ui->ServerAddressHint->setVisible(plain);
}

void TConfigurationForm::LocationMaskChanged()
{
  ui->LocationMaskHint->setText(TLocationExample::Hint(ui->LocationMaskEdit->text()));
}

void TConfigurationForm::MaxQuantityChanged()
{
  const QString problem = MaxQuantityProblem(ui->MaxQuantityEdit->text());
  ui->MaxQuantityHint->setText(problem.isEmpty() ? kNoLimit : problem);
  Restyle(ui->MaxQuantityHint, "warning", !problem.isEmpty());
}

QString TConfigurationForm::MaxQuantityProblem(const QString &text)
{
  if (TRegional::ParseInteger(text))
    return {};
  if (text.isEmpty())
    return QStringLiteral("Enter a whole number (0 = no limit)");
  static const QRegularExpression digits(QStringLiteral("\\A[+-]?[0-9]+\\z"));
  if (digits.match(text).hasMatch())
    return text.startsWith(u'-') ? QStringLiteral("Too small: at least -2147483648")
                                 : QStringLiteral("Too large: at most 2147483647");
  return QStringLiteral("Not a whole number");
}

void TConfigurationForm::TestConnectionButtonClick()
{
  // One test at a time; the button comes back with the answer.
  ui->TestConnectionButton->setEnabled(false);
  ShowConnectionResult(QVariant(), QStringLiteral("Testing\u2026"), QString());
  TConnectionTest::Start(this, ui->ServerAddressEdit->text(), ui->ServerUsernameEdit->text(),
                         ui->ServerPasswordEdit->text(), [this](const TConnectionTest::TResult &result) {
                           ShowConnectionResult(result.Connected, result.Text, result.Detail);
                           ui->TestConnectionButton->setEnabled(true);
                         });
}

void TConfigurationForm::ShowConnectionResult(const QVariant &connected, const QString &text, const QString &detail)
{
  QLabel *label = ui->ConnectionLabel;
  Restyle(label, "connected", connected);
  const QString withDetail = detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + u')';
  label->setToolTip(withDetail);
  // What fits the fixed room: the detail in brackets, else the sentence
  // alone, else as much of it as fits, with "…".
  const QRect room = label->contentsRect();
  const QFontMetrics metrics(label->font());
  const auto fits = [&](const QString &candidate) {
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, candidate);
    return needed.width() <= room.width() && needed.height() <= room.height();
  };
  QString shown = withDetail;
  if (room.width() > 0 && !fits(shown)) {
    shown = text;
    qsizetype keep = text.size();
    while (keep > 0 && !fits(shown)) {
      --keep;
      if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
      shown = text.left(keep).trimmed() + QChar(0x2026);
    }
  }
  label->setText(shown);
}

void TConfigurationForm::FormDestroy()
{
  ApplyOnce(false);
}

bool TConfigurationForm::eventFilter(QObject *watched, QEvent *event)
{
  // A field left shows the start of its text (the cursor there scrolls it
  // back): a long location mask reads from its beginning.
  if (event->type() == QEvent::FocusOut) {
    if (auto *edit = qobject_cast<QLineEdit *>(watched))
      edit->setCursorPosition(0);
  }
  // The window is closing with this screen open: apply now, while a report
  // can still be seen. Once the window has gone the event loop has ended,
  // and a report shown from the destructor would never appear.
  if (watched == fWindow && event->type() == QEvent::Close) {
    // The wait for the report runs the event loop, which may release this
    // screen meanwhile.
    const QPointer<TConfigurationForm> self(this);
    TUiQueue::Guard([this] { ApplyOnce(true); });
    if (!self)
      return false;
  }
  return TScreen::eventFilter(watched, event);
}

void TConfigurationForm::ApplyOnce(bool waitForReport)
{
  // Called from the destructor and from the window's close: nothing may
  // leave it.
  if (fApplied)
    return;
  fApplied = true;
  QString message;
  try {
    // A window destroyed without a close, with the screen still on its
    // stack, deletes the stack's container (and the fields in it) before
    // this screen: there is nothing left to read.
    if (!Body())
      throw std::runtime_error("The settings were not applied: the Configuration screen had already gone");
    Apply();
    return;
  } catch (...) {
    message = ExceptionText(std::current_exception());
  }

  // The windows the report opens, so the close can wait for them.
  const QWidgetList before = QApplication::topLevelWidgets();
  TErrorReport::Report(message);
  if (!waitForReport)
    return;
  QList<QPointer<QWidget>> shown;
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (!before.contains(widget) && widget->isVisible())
      shown << widget;
  }
  const auto open = [&shown] {
    return std::any_of(shown.cbegin(), shown.cend(), [](const QPointer<QWidget> &w) { return w && w->isVisible(); });
  };
  if (!open())
    return;
  QEventLoop loop;
  QTimer poll;  // a report box may be hidden rather than destroyed
  connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!open())
      loop.quit();
  });
  poll.start(50);
  loop.exec();
}

void TConfigurationForm::LoginEdited()
{
  TConfig &config = Config();
  const bool otherLogin =
    !config.IsCurrentLogin(SavedFormOf(ui->ServerAddressEdit->text()), ui->ServerUsernameEdit->text());
  if (otherLogin && !fOtherLogin) {
    // The moment the login stops being the saved one the field empties, also
    // when something was typed into it before: text left in the field (the
    // saved password with a letter added and taken away again) must not
    // count as a password typed for the new server.
    ui->ServerPasswordEdit->clear();
    fPasswordEdited = false;
  } else if (!otherLogin && !fPasswordEdited) {
    ui->ServerPasswordEdit->setText(config.ServerPassword());
  }
  fOtherLogin = otherLogin;
}

void TConfigurationForm::Apply()
{
  TConfig &config = Config();
  // A changed address or user name clears the password in the settings;
  // only a password typed here is set after them. The address is saved as
  // it is read (with its scheme), unless it names the saved server.
  config.SetServerAddress(SavedFormOf(ui->ServerAddressEdit->text()));
  config.SetServerUsername(ui->ServerUsernameEdit->text());
  if (fPasswordEdited)
    config.SetServerPassword(ui->ServerPasswordEdit->text());
  config.SetUserCode(ui->UserCodeEdit->text());
  config.SetBranchCode(ui->BranchCodeEdit->text());
  config.SetLocationMask(ui->LocationMaskEdit->text());
  // A maximum that is no whole number keeps the saved one; the other edits
  // are not lost for it.
  const QString maxQuantity = ui->MaxQuantityEdit->text();
  const std::optional<qint32> value = TRegional::ParseInteger(maxQuantity);
  if (value)
    config.SetMaxQuantity(*value);
  // The settings in memory are the new ones now, whatever Save answers: the
  // next request must be made with them, not by the client of the old ones.
  try {
    config.Save();
  } catch (...) {
    TClient::Reset();
    throw;
  }
  TClient::Reset();
  if (!value)
    throw std::runtime_error(MaxQuantityNotSaved(maxQuantity, config.MaxQuantity()).toStdString());
}

QString TConfigurationForm::MaxQuantityNotSaved(const QString &text, qint32 kept)
{
  const QString what = text.isEmpty()
    ? QStringLiteral("the field was empty")
    : QStringLiteral("\u201C") + text + QStringLiteral("\u201D is not a whole number from -2147483648 to 2147483647");
  return QStringLiteral("Max Quantity was not saved: ") + what + QStringLiteral(". It stays ") + QString::number(kept) +
    QStringLiteral("; the other settings were saved.");
}

QString TConfigurationForm::SavedFormOf(const QString &address) const
{
  // The saved text when the typed one names the same server (an address
  // saved without a scheme before stays as it was, with its password).
  const QString saved = Config().ServerAddress();
  return TServerAddress::SameServer(address, saved) ? saved : TServerAddress::WithScheme(address);
}

void TConfigurationForm::EditSelectAll(QObject *sender)
{
  TEditBehaviour::SelectAll(sender);
}

QLineEdit *TConfigurationForm::ServerAddressEdit() const
{
  return ui->ServerAddressEdit;
}
QLineEdit *TConfigurationForm::ServerUsernameEdit() const
{
  return ui->ServerUsernameEdit;
}
QLineEdit *TConfigurationForm::ServerPasswordEdit() const
{
  return ui->ServerPasswordEdit;
}
QLineEdit *TConfigurationForm::UserCodeEdit() const
{
  return ui->UserCodeEdit;
}
QLineEdit *TConfigurationForm::BranchCodeEdit() const
{
  return ui->BranchCodeEdit;
}
QLineEdit *TConfigurationForm::LocationMaskEdit() const
{
  return ui->LocationMaskEdit;
}
QLineEdit *TConfigurationForm::MaxQuantityEdit() const
{
  return ui->MaxQuantityEdit;
}

QLineEdit *TConfigurationForm::ScanTestEdit() const
{
  return ui->ScanTestEdit;
}
QLabel *TConfigurationForm::ScanTestResultLabel() const
{
  return ui->ScanTestResultLabel;
}

void TConfigurationForm::ScanTestEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;
  ui->ScanTestResultLabel->setText(TScanTest::Describe(ui->ScanTestEdit->text()));
  // The next scan replaces this one.
  ui->ScanTestEdit->selectAll();
}
