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
#include "shell/serialscanner.h"
#include "shell/uskeymap.h"
#include "settings/config.h"
#include "ui_configurationform.h"
#include "web/serveraddress.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScroller>
#include <QStyle>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// Keys the Scan Test keeps for one entry; more (a key held down without end)
// and the entry has no US reading.
constexpr qsizetype kMaxScanTestKeys = 4096;

const QString kNotADevicePath = QStringLiteral("Not a device path such as /dev/ttyACM0");

template <class E> E Chosen(const QComboBox *combo)
{
  return static_cast<E>(combo->currentData().toInt());
}

template <class E> void Choose(QComboBox *combo, E value)
{
  combo->setCurrentIndex(std::max(0, combo->findData(int(value))));
}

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

TConfigurationForm::TConfigurationForm(QWidget *owner)
  : TScreen(owner)
  , ui(std::make_unique<Ui::TConfigurationForm>())
  , fSerialScanner(new TSerialScanner(this))
{
  ui->setupUi(this);
  // Finger scrolling on a touch screen; the mouse wheel and the scroll bar
  // work as ever.
  QScroller::grabGesture(ui->ScrollArea->viewport(), QScroller::TouchGesture);
  ui->ScrollArea->viewport()->setAutoFillBackground(false);

  TEditBehaviour::SetKeyboard(ui->ServerAddressEdit, TKeyboardKind::Url);
  TEditBehaviour::SetKeyboard(ui->ServerUsernameEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::SetKeyboard(ui->ServerPasswordEdit, TKeyboardKind::Password);
  TEditBehaviour::SetKeyboard(ui->UserCodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->UserCodeEdit);
  TEditBehaviour::SetKeyboard(ui->BranchCodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->BranchCodeEdit);
  TEditBehaviour::SetKeyboard(ui->LocationMaskEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::SetKeyboard(ui->MaxQuantityEdit, TKeyboardKind::NumberPad);
  TEditBehaviour::SetKeyboard(ui->ScannerPortEdit, TKeyboardKind::Url);
  ui->ScannerKeyboardCombo->addItem(QStringLiteral("Terminal layout"), int(TScannerKeyboard::Terminal));
  ui->ScannerKeyboardCombo->addItem(QStringLiteral("US"), int(TScannerKeyboard::Us));
  ui->ScannerSuffixCombo->addItem(QStringLiteral("Enter or Tab"), int(TScannerSuffix::Enter));
  ui->ScannerSuffixCombo->addItem(QStringLiteral("None"), int(TScannerSuffix::None));
  ui->MaxQuantityEdit->setValidator(new TMaxQuantityValidator(ui->MaxQuantityEdit));
  for (QLineEdit *edit : {ui->ServerAddressEdit, ui->ServerUsernameEdit, ui->ServerPasswordEdit, ui->UserCodeEdit,
                          ui->BranchCodeEdit, ui->LocationMaskEdit, ui->MaxQuantityEdit, ui->ScannerPortEdit}) {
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
  // The keys of the Scan Test, for their US reading and their timing.
  ui->ScanTestEdit->installEventFilter(this);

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
  connect(ui->ScannerPortEdit, &QLineEdit::textChanged, this, &TConfigurationForm::ScannerPortChanged);
  connect(fSerialScanner, &TSerialScanner::StateChanged, this, &TConfigurationForm::ScannerStateChanged);
  connect(fSerialScanner, &TSerialScanner::Scanned, this,
          [this](const TEntry &entry) { TUiQueue::Guard([&] { ScanTestEntry(entry); }); });
  connect(fSerialScanner, &TSerialScanner::ScanTooLong, this, [this] {
    ui->ScanTestResultLabel->setText(QStringLiteral("Received: a scan longer than %1 bytes from the serial port, "
                                                    "dropped")
                                       .arg(TSerialScanner::kMaxScanBytes));
  });
  // A field that takes the focus (the Scan Test at the bottom) is scrolled
  // into view (eventFilter).
  for (QWidget *field : ui->ScrollContent->findChildren<QWidget *>()) {
    if (field->focusPolicy() != Qt::NoFocus && field != ui->ScanTestEdit)
      field->installEventFilter(this);
  }
  ServerAddressChanged();
  LocationMaskChanged();
  ScannerPortChanged();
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
  Choose(ui->ScannerKeyboardCombo, config.ScannerKeyboard());
  Choose(ui->ScannerSuffixCombo, config.ScannerSuffix());
  ui->ScannerPortEdit->setText(config.ScannerPort());
  // Each field shows the start of its text.
  for (QLineEdit *edit : {ui->ServerAddressEdit, ui->ServerUsernameEdit, ui->ServerPasswordEdit, ui->UserCodeEdit,
                          ui->BranchCodeEdit, ui->LocationMaskEdit, ui->MaxQuantityEdit, ui->ScannerPortEdit})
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

void TConfigurationForm::ScannerPortChanged()
{
  const QString port = ui->ScannerPortEdit->text();
  if (!TConfig::IsValidScannerPort(port)) {
    fSerialScanner->SetPort(QString());
    ui->ScannerPortState->setText(kNotADevicePath);
    return;
  }
  fSerialScanner->SetPort(port);
  ScannerStateChanged();
}

void TConfigurationForm::ScannerStateChanged()
{
  if (TConfig::IsValidScannerPort(ui->ScannerPortEdit->text()))
    ui->ScannerPortState->setText(fSerialScanner->StateText());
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
  if (event->type() == QEvent::FocusIn && watched != fWindow)
    ui->ScrollArea->ensureWidgetVisible(static_cast<QWidget *>(watched));
  if (watched == ui->ScanTestEdit) {
    if (event->type() == QEvent::KeyPress && ScanTestKeyPress(*static_cast<QKeyEvent *>(event)))
      return true;
    if (event->type() == QEvent::FocusIn) {
      // A new entry starts here: the keys of an earlier one do not count.
      fScanTestKeys.clear();
      fScanTestKeysLost = false;
      fScanTestBurst.Reset();
    }
    return TScreen::eventFilter(watched, event);
  }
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
  // A maximum that is no whole number, or a port that is no device path,
  // keeps the saved value; the other edits are not lost for it.
  const QString maxQuantity = ui->MaxQuantityEdit->text();
  const std::optional<qint32> value = TRegional::ParseInteger(maxQuantity);
  if (value)
    config.SetMaxQuantity(*value);
  config.SetScannerSuffix(Chosen<TScannerSuffix>(ui->ScannerSuffixCombo));
  config.SetScannerKeyboard(Chosen<TScannerKeyboard>(ui->ScannerKeyboardCombo));
  const QString scannerPort = ui->ScannerPortEdit->text();
  const bool portIsDevice = TConfig::IsValidScannerPort(scannerPort);
  if (portIsDevice)
    config.SetScannerPort(scannerPort);
  // The settings in memory are the new ones now, whatever Save answers: the
  // next request must be made with them, not by the client of the old ones.
  try {
    config.Save();
  } catch (...) {
    TClient::Reset();
    throw;
  }
  TClient::Reset();
  QStringList notSaved;
  if (!value)
    notSaved << MaxQuantityNotSaved(maxQuantity, config.MaxQuantity());
  if (!portIsDevice)
    notSaved << ScannerPortNotSaved(scannerPort, config.ScannerPort());
  if (!notSaved.isEmpty())
    throw std::runtime_error(notSaved.join(u' ').toStdString());
}

QString TConfigurationForm::MaxQuantityNotSaved(const QString &text, qint32 kept)
{
  const QString what = text.isEmpty()
    ? QStringLiteral("the field was empty")
    : QStringLiteral("\u201C") + text + QStringLiteral("\u201D is not a whole number from -2147483648 to 2147483647");
  return QStringLiteral("Max Quantity was not saved: ") + what + QStringLiteral(". It stays ") + QString::number(kept) +
    QStringLiteral("; the other settings were saved.");
}

QString TConfigurationForm::ScannerPortNotSaved(const QString &text, const QString &kept)
{
  return QStringLiteral("Scanner Port was not saved: \u201C") + text.left(300) +
    QStringLiteral("\u201D is not a device path such as /dev/ttyACM0. It stays ") +
    (kept.isEmpty() ? QStringLiteral("empty") : QStringLiteral("\u201C") + kept + QStringLiteral("\u201D")) +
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

QComboBox *TConfigurationForm::ScannerKeyboardCombo() const
{
  return ui->ScannerKeyboardCombo;
}
QComboBox *TConfigurationForm::ScannerSuffixCombo() const
{
  return ui->ScannerSuffixCombo;
}
QLineEdit *TConfigurationForm::ScannerPortEdit() const
{
  return ui->ScannerPortEdit;
}
QLabel *TConfigurationForm::ScannerPortState() const
{
  return ui->ScannerPortState;
}
QScrollArea *TConfigurationForm::ScrollArea() const
{
  return ui->ScrollArea;
}

bool TConfigurationForm::ScanTestKeyPress(const QKeyEvent &event)
{
  const int key = event.key();
  if (TKeyBurst::IsModifierKey(key))
    return false;
  const bool tab = key == Qt::Key_Tab && !(event.modifiers() & ~Qt::KeypadModifier);
  if (tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
    fScanTestBurst.Press(event.timestamp(), event.isAutoRepeat(), TKeyBurst::TKey::Terminator);
    // Enter ends the entry with its key-up; a Tab (a scanner's suffix) ends
    // it here instead of moving the focus away from the Scan Test.
    if (tab)
      TUiQueue::Guard([this] { ScanTestEnded(TEntryEnd::Tab); });
    return tab;
  }
  fScanTestBurst.Press(event.timestamp(), event.isAutoRepeat());
  if (fScanTestKeys.size() < kMaxScanTestKeys)
    fScanTestKeys << TUsKeymap::KeyOf(event);
  else
    fScanTestKeysLost = true;
  return false;
}

void TConfigurationForm::ScanTestEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key == vkReturn)
    ScanTestEnded(TEntryEnd::Enter);
}

void TConfigurationForm::ScanTestEnded(TEntryEnd end)
{
  TEntry entry;
  entry.Text = ui->ScanTestEdit->text();
  entry.End = end;
  entry.Kind = fScanTestBurst.Kind() == TKeyBurst::TKind::Scanned ? TEntryKind::Scanned : TEntryKind::Typed;
  if (!fScanTestKeysLost)
    entry.Keys = fScanTestKeys;
  fScanTestKeys.clear();
  fScanTestKeysLost = false;
  fScanTestBurst.Reset();
  ScanTestEntry(entry);
}

void TConfigurationForm::ScanTestEntry(const TEntry &entry)
{
  if (ui->ScanTestEdit->text() != entry.Text)
    ui->ScanTestEdit->setText(entry.Text);
  ui->ScanTestResultLabel->setText(TScanTest::Describe(entry, Chosen<TScannerKeyboard>(ui->ScannerKeyboardCombo)));
  ui->ScrollArea->ensureWidgetVisible(ui->ScanTestResultLabel);
  // The next scan replaces this one.
  ui->ScanTestEdit->selectAll();
}
