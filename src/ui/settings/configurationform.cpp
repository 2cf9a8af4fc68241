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
#include "shell/typeahead.h"
#include "shell/uskeymap.h"
#include "settings/config.h"
#include "ui_configurationform.h"
#include "values/econverterror.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStyle>
#include <QTimer>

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
  for (QLineEdit *edit : {ui->ServerAddressEdit, ui->ServerUsernameEdit, ui->ServerPasswordEdit, ui->UserCodeEdit,
                          ui->BranchCodeEdit, ui->LocationMaskEdit, ui->MaxQuantityEdit, ui->ScannerPortEdit})
    TEditBehaviour::Attach(edit)->OnEnter(this, &TConfigurationForm::EditSelectAll);
  ui->ScannerKeyboardCombo->addItem(QStringLiteral("Terminal layout"), int(TScannerKeyboard::Terminal));
  ui->ScannerKeyboardCombo->addItem(QStringLiteral("US"), int(TScannerKeyboard::Us));
  ui->ScannerSuffixCombo->addItem(QStringLiteral("Enter or Tab"), int(TScannerSuffix::Enter));
  ui->ScannerSuffixCombo->addItem(QStringLiteral("None"), int(TScannerSuffix::None));
  // Like every scan field: capitals, the GS separator kept.
  TEditBehaviour::SetKeyboard(ui->ScanTestEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->ScanTestEdit);
  TEditBehaviour::Attach(ui->ScanTestEdit)
    ->OnEnter(this, &TConfigurationForm::EditSelectAll)
    ->OnKeyUp(this, &TConfigurationForm::ScanTestEditKeyUp)
    ->TakeEveryScan();
  // Every scan on this screen goes to the Scan Test, whatever field has the
  // focus: no key of a scan reaches another field (and its edit handlers).
  TTypeAhead::RouteScans(ui->ScanTestEdit);
  // The keys typed into the Scan Test, for their US reading and their timing.
  ui->ScanTestEdit->installEventFilter(this);

  FormCreate();

  // After filling: from here on a change of the address or user name empties
  // the password field; only a password typed after that is applied.
  connect(ui->ServerPasswordEdit, &QLineEdit::textEdited, this, [this] { fPasswordEdited = true; });
  connect(ui->ServerAddressEdit, &QLineEdit::textChanged, this, &TConfigurationForm::LoginEdited);
  connect(ui->ServerUsernameEdit, &QLineEdit::textChanged, this, &TConfigurationForm::LoginEdited);
  connect(ui->ServerAddressEdit, &QLineEdit::textChanged, this, &TConfigurationForm::ServerAddressChanged);
  connect(ui->LocationMaskEdit, &QLineEdit::textChanged, this, &TConfigurationForm::LocationMaskChanged);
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

void TConfigurationForm::TestConnectionButtonClick()
{
  // One test at a time; the button comes back with the answer.
  ui->TestConnectionButton->setEnabled(false);
  ui->ConnectionLabel->setProperty("connected", QVariant());
  ui->ConnectionLabel->setText(QStringLiteral("Testing\u2026"));
  TConnectionTest::Start(this, ui->ServerAddressEdit->text(), ui->ServerUsernameEdit->text(),
                         ui->ServerPasswordEdit->text(), [this](bool connected, const QString &text) {
                           constexpr int kMaxChars = 300;  // a server's name and version are its own to choose
                           ui->ConnectionLabel->setText(text.size() > kMaxChars ? text.left(kMaxChars) : text);
                           ui->ConnectionLabel->setProperty("connected", connected);
                           ui->ConnectionLabel->style()->unpolish(ui->ConnectionLabel);
                           ui->ConnectionLabel->style()->polish(ui->ConnectionLabel);
                           ui->TestConnectionButton->setEnabled(true);
                         });
}

void TConfigurationForm::FormDestroy()
{
  ApplyOnce(false);
}

bool TConfigurationForm::eventFilter(QObject *watched, QEvent *event)
{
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
  const bool otherLogin = !config.IsCurrentLogin(ui->ServerAddressEdit->text(), ui->ServerUsernameEdit->text());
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
  // Max Quantity and the port are read first: a text that is not a whole
  // number, or no device path, stops the apply step before anything has
  // changed, so the settings in memory never
  // differ from the saved file by half an edit.
  const QString maxQuantity = ui->MaxQuantityEdit->text();
  const std::optional<qint32> value = TRegional::ParseInteger(maxQuantity);
  if (!value)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value for %2 type")
                          .arg(maxQuantity, QStringLiteral("Integer"))
                          .toStdString());
  const QString scannerPort = ui->ScannerPortEdit->text();
  TConfig::CheckScannerPort(scannerPort);

  TConfig &config = Config();
  // A changed address or user name clears the password in the settings;
  // only a password typed here is set after them.
  config.SetServerAddress(ui->ServerAddressEdit->text());
  config.SetServerUsername(ui->ServerUsernameEdit->text());
  if (fPasswordEdited)
    config.SetServerPassword(ui->ServerPasswordEdit->text());
  config.SetUserCode(ui->UserCodeEdit->text());
  config.SetBranchCode(ui->BranchCodeEdit->text());
  config.SetLocationMask(ui->LocationMaskEdit->text());
  config.SetMaxQuantity(*value);
  config.SetScannerSuffix(Chosen<TScannerSuffix>(ui->ScannerSuffixCombo));
  config.SetScannerKeyboard(Chosen<TScannerKeyboard>(ui->ScannerKeyboardCombo));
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

void TConfigurationForm::ScanTestEditKeyUp(QObject *, const TEntry &entry)
{
  // A scan comes whole, with its keys (TTypeAhead); typed keys came through
  // the field and were kept here.
  if (entry.Kind == TEntryKind::Scanned) {
    fScanTestKeys.clear();
    fScanTestKeysLost = false;
    fScanTestBurst.Reset();
    ScanTestEntry(entry);
    return;
  }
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
  // Described as it arrived: the keys as the terminal's layout made them
  // (the key filter may have read them through the US layout already, by
  // the saved setting); the choice on this screen says how they are read.
  TEntry arrived = entry;
  if (!entry.Keys.isEmpty())
    arrived.Text = entry.LayoutText();
  if (ui->ScanTestEdit->text() != arrived.Text)
    ui->ScanTestEdit->setText(arrived.Text);
  ui->ScanTestResultLabel->setText(TScanTest::Describe(arrived, Chosen<TScannerKeyboard>(ui->ScannerKeyboardCombo)));
  ui->ScrollArea->ensureWidgetVisible(ui->ScanTestResultLabel);
  // The next scan replaces this one.
  ui->ScanTestEdit->selectAll();
}
