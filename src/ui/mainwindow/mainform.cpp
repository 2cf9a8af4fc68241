#include "mainform.h"
#include "base/errorreport.h"

#include "events/connectionstate.h"
#include "events/notsent.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/serveraddress.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/magnifier.h"
#include "shell/messageform.h"
#include "shell/screen.h"
#include "shell/serialscanner.h"
#include "shell/typeahead.h"
#include "ui_mainform.h"

// The task screens the menu opens.
#include "screens/orders/deliverpurchaseorderform.h"
#include "screens/orders/pickinglistform.h"
#include "screens/stock/labelprintingform.h"
#include "screens/stock/locatestockform.h"
#include "screens/stock/productlookupform.h"
#include "screens/stock/scannerlinkform.h"
#include "settings/configurationform.h"
#include "settings/config.h"
#include "screens/scanform.h"
#include "screens/bookingrecord.h"
#include "screens/readback.h"
#include "screens/shiftlog.h"
#include "screens/shiftoutcomesform.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTapAndHoldGesture>
#include <QTimer>

namespace {

int gGreetingDelay = 5000;
const QString kTitle = QStringLiteral("Tarnwick Scanner");
// Two taps on the close button closer than this are one double tap.
constexpr quint64 kDoubleTapMs = 600;
// How often the drop of kept scans after going offline looks again whether
// the failed request's screen has had its error.
constexpr int kDropRetryMs = 20;

}  // namespace

const QString TMainForm::kOfflineBanner = QStringLiteral("NO CONNECTION");

int TMainForm::SetGreetingDelay(int milliseconds)
{
  return std::exchange(gGreetingDelay, milliseconds);
}

TMainForm::TMainForm(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TMainForm>())
{
  ui->setupUi(this);
  FormCreate();
}

TMainForm::~TMainForm()
{
  FormDestroy();
}

void TMainForm::FormCreate()
{
  setFixedSize(360, 720);
  setWindowTitle(kTitle);
  ui->VersionLabel->setText(QStringLiteral("Version " TARNSCAN_VERSION));  // the project's version, from CMake
  ui->VersionLabel->setContentsMargins(0, 0, 10, 2);
  ui->SessionLabel->setContentsMargins(0, 0, 10, 0);
  ui->SessionLabel->hide();

  fMagnifier = new TMagnifier(this);
  fMagnifier->SetScale(1.6);

  fTypeAhead = new TTypeAhead(this);
  fTypeAhead->SetOverflowReport([this] { TypeAheadOverflow(); });

  // A serial scanner's scans take the way of a keyboard's.
  fSerialScanner = new TSerialScanner(this);
  connect(fSerialScanner, &TSerialScanner::Scanned, this,
          [this](const TEntry &entry) { TUiQueue::Guard([&] { fTypeAhead->Enter(entry); }); });
  connect(fSerialScanner, &TSerialScanner::ScanTooLong, this, [this] {
    TUiQueue::Guard([this] {
      if (fTypeAhead->Scope())
        WarnOnTask(QStringLiteral("A scan from the serial port was too long and was dropped: scan it again"));
    });
  });

  fLayers = std::make_unique<TLayers>(ui->MainLayout);
  fLayers->OnChange([this](TLayers *sender) { LayersChanged(sender); });
  ui->CloseButton->hide();
  ui->KeypadButton->hide();

  // The status slot: right of the title, which it replaces while it shows,
  // taking the bar's free width (the spacer after it then gets none).
  fStatusBanner = new QLabel(ui->Layout1);
  fStatusBanner->setObjectName(QStringLiteral("StatusBanner"));
  fStatusBanner->setTextFormat(Qt::PlainText);
  fStatusBanner->setAlignment(Qt::AlignCenter);
  fStatusBanner->setFocusPolicy(Qt::NoFocus);
  fStatusBanner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  fStatusBanner->hide();
  static_cast<QBoxLayout *>(ui->Layout1->layout())->insertWidget(1, fStatusBanner, 1);
  connect(&TConnectionState::Instance(), &TConnectionState::Changed, this,
          [this](bool online) { TUiQueue::Guard([this, online] { ConnectionChanged(online); }); });
  if (TConnectionState::IsOffline())
    ShowStatus(QStringLiteral("offline"), kOfflineBanner);

  connect(ui->ProductLookupButton, &QPushButton::clicked, this, &TMainForm::ProductLookupButtonClick);
  connect(ui->ScannerLinkButton, &QPushButton::clicked, this, &TMainForm::ScannerLinkButtonClick);
  connect(ui->DeliverPurchaseOrderButton, &QPushButton::clicked, this, &TMainForm::DeliverPurchaseOrderButtonClick);
  connect(ui->LocateStockButton, &QPushButton::clicked, this, &TMainForm::LocateStockButtonClick);
  connect(ui->PickingListButton, &QPushButton::clicked, this, &TMainForm::PickingListButtonClick);
  connect(ui->LabelPrintingButton, &QPushButton::clicked, this, &TMainForm::LabelPrintingButtonClick);
  connect(ui->ConfigurationButton, &QPushButton::clicked, this, &TMainForm::ConfigurationButtonClick);
  connect(ui->CloseButton, &QPushButton::clicked, this, &TMainForm::Button2Click);
  connect(ui->KeypadButton, &QPushButton::clicked, this, &TMainForm::KeypadButtonClick);

  // The shift's outcomes: a button of its own in the top bar, left of the
  // keypad button, and the list it shows over the area below the bar.
  fOutcomesButton = new QPushButton(ui->Layout1);
  fOutcomesButton->setObjectName(QStringLiteral("OutcomesButton"));
  fOutcomesButton->setFixedSize(36, 36);
  fOutcomesButton->setFocusPolicy(Qt::NoFocus);
  fOutcomesButton->setToolTip(QStringLiteral("This shift's bookings"));
  fOutcomesButton->setProperty("styleLook", QStringLiteral("SmallButtonStyle"));
  fOutcomesButton->setIconSize(QSize(28, 28));
  fOutcomesButton->hide();
  auto *topBar = static_cast<QBoxLayout *>(ui->Layout1->layout());
  topBar->insertWidget(topBar->indexOf(ui->KeypadButton), fOutcomesButton);
  connect(fOutcomesButton, &QPushButton::clicked, this, &TMainForm::OutcomesButtonClick);
  fShiftOutcomes = new TShiftOutcomesForm(this);
  TTypeAhead::HoldWhileVisible(fShiftOutcomes);
  connect(&TShiftLog::Instance(), &TShiftLog::Unseen, this,
          [this](const std::shared_ptr<const TBookingRecord> &record) {
            TUiQueue::Guard([this, &record] { ShowUnseen(record); });
          });

  // Long tap (or a mouse press held still) shows the magnifier.
  QTapAndHoldGesture::setTimeout(500);
  grabGesture(Qt::TapAndHoldGesture);
  qApp->installEventFilter(this);
}

void TMainForm::FormDestroy()
{
  qApp->removeEventFilter(this);
  // Screens still on the stack go with the window, which owns them.
  fLayers.reset();
}

// ---------------------------------------------------------------- menu

void TMainForm::ProductLookupButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TProductLookupForm(this)); });
}

void TMainForm::ScannerLinkButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TScannerLinkForm(this)); });
}

void TMainForm::DeliverPurchaseOrderButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TDeliverPurchaseOrderForm(this)); });
}

void TMainForm::LocateStockButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TLocateStockForm(this)); });
}

void TMainForm::PickingListButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TPickingListForm(this)); });
}

void TMainForm::LabelPrintingButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TLabelPrintingForm(this)); });
}

void TMainForm::ConfigurationButtonClick()
{
  TUiQueue::Guard([this] { fLayers->Add(new TConfigurationForm(this)); });
}

// ---------------------------------------------------------------- top bar

void TMainForm::Button2Click()
{
  // Over an open list the close button closes the list, nothing else.
  if (fShiftOutcomes && fShiftOutcomes->isVisible()) {
    fCloseTap.reset();
    TUiQueue::Guard([this] { fShiftOutcomes->CloseListButtonClick(); });
    return;
  }
  TUiQueue::Guard([this] {
    // A double tap closes the task and no more: its second tap lands on the
    // menu, where the same button would end the program. The taps are timed
    // by their events, so a busy moment between them changes nothing.
    const std::optional<quint64> tap = std::exchange(fCloseTap, std::nullopt);
    if (fLayers->IsEmpty()) {
      const bool secondOfDouble = tap && fTaskClosingTap && *tap - *fTaskClosingTap < kDoubleTapMs;
      fTaskClosingTap.reset();
      if (!secondOfDouble)
        close();
      return;
    }
    // The open task may ask first (a total counted and not booked); it
    // closes itself once the user agrees.
    TScreen *top = fLayers->GetLayer();
    const QPointer<TMainForm> window(this);
    const auto closeTask = [window] {
      if (window)
        window->fLayers->RemoveAll();
    };
    if (!top || top->QueryClose(closeTask)) {
      fLayers->RemoveAll();
      fTaskClosingTap = tap;
    }
  });
}

void TMainForm::KeypadButtonClick()
{
  TUiQueue::Guard([] {
    QInputMethod *keyboard = QGuiApplication::inputMethod();
    if (!keyboard)
      return;
    if (keyboard->isVisible())
      keyboard->hide();
    else
      keyboard->show();  // for the focused control, if any
  });
}

void TMainForm::OutcomesButtonClick()
{
  TUiQueue::Guard([this] {
    if (fShiftOutcomes->isVisible()) {
      fShiftOutcomes->CloseListButtonClick();
      return;
    }
    PlaceShiftOutcomes();
    fShiftOutcomes->Open();
  });
}

void TMainForm::PlaceShiftOutcomes()
{
  // Everything below the top bar, over the stack and the menu.
  const int top = ui->Layout1->geometry().bottom() + 1;
  fShiftOutcomes->setGeometry(0, top, width(), height() - top);
}

void TMainForm::ShowUnseen(const std::shared_ptr<const TBookingRecord> &record)
{
  if (!record)
    return;
  const TReadBack::TLineText text = TReadBack::LineText(*record);
  const QString task = record->Task().isEmpty() ? QString() : record->Task() + QStringLiteral(": ");
  fUnseenOutcome = task + TOutcomeLine::Mark(text.Kind) + QLatin1Char(' ') + text.Text;
  fUnseenShown = false;
  if (fLayers->IsEmpty())
    ShowSession();
}

void TMainForm::LayersChanged(TLayers *sender)
{
  ui->ButtonsLayout->setVisible(sender->IsEmpty());
  TScreen *top = sender->GetLayer();
  const QString caption = top ? top->Caption() : QString();
  ui->TitleLabel->setText(caption.isEmpty() ? kTitle : caption);
  ui->TitleLabel->updateGeometry();
  ui->KeypadButton->hide();
  // Keys are kept for the open task only; the greeting is not one.
  TScreen *task = qobject_cast<TMessageForm *>(top) ? nullptr : top;
  fTypeAhead->SetScope(task ? task->Body() : nullptr);

  // An outcome the menu has shown goes once a task opens.
  if (task && fUnseenShown) {
    fUnseenOutcome.clear();
    fUnseenShown = false;
  }
  ui->SessionLabel->setVisible(sender->IsEmpty());
  // After the step that releases the screen just removed: the Configuration
  // screen saves the settings as it goes, and lets go of the serial port.
  TUiQueue::Post([window = QPointer<TMainForm>(this)] {
    if (window)
      window->ApplyScannerPort();
  });
  if (sender->IsEmpty())
    TUiQueue::Post([window = QPointer<TMainForm>(this)] {
      if (window)
        window->ShowSession();
    });
}

void TMainForm::ApplyScannerPort()
{
  // Configuration reads the port itself while it is open: one reader only.
  if (qobject_cast<TConfigurationForm *>(fLayers->GetLayer()) || fGreeting) {
    fSerialScanner->SetPort(QString());
    return;
  }
  QString port;
  try {
    port = Config().ScannerPort();
  } catch (...) {
    // Settings that cannot be read are reported by the screen that needs
    // them; no serial scanner meanwhile.
  }
  fSerialScanner->SetPort(port);
}

QLabel *TMainForm::SessionLabel() const
{
  return ui->SessionLabel;
}

void TMainForm::ShowSession()
{
  QString userCode, branchCode, address;
  try {
    TConfig &config = Config();
    userCode = config.UserCode();
    branchCode = config.BranchCode();
    address = config.ServerAddress();
  } catch (...) {
    // Settings that cannot be read are reported by the screen that needs
    // them; the menu line stays empty.
    ui->SessionLabel->clear();
    return;
  }
  const auto shown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("\u2013") : value; };
  QString host = TServerAddress::Host(address);
  if (host.isEmpty())
    host = address;
  QString text = QStringLiteral("User ") + shown(userCode) + QStringLiteral(" \u00B7 Branch ") + shown(branchCode) +
    QStringLiteral(" \u00B7 ") + shown(host);
  if (!fUnseenOutcome.isEmpty()) {
    text += QLatin1Char('\n') + fUnseenOutcome;
    fUnseenShown = true;
  }
  ui->SessionLabel->setText(text);
}

void TMainForm::TypeAheadOverflow()
{
  WarnOnTask(TTypeAhead::kOverflowMessage);
}

// ---------------------------------------------------------------- state

void TMainForm::ShowStatus(const QString &state, const QString &text)
{
  fStatusBanner->setText(text);
  fStatusBanner->setProperty("status", state);
  fStatusBanner->style()->unpolish(fStatusBanner);
  fStatusBanner->style()->polish(fStatusBanner);
  const bool shown = !text.isEmpty();
  ui->TitleLabel->setVisible(!shown);
  fStatusBanner->setVisible(shown);
}

void TMainForm::ConnectionChanged(bool online)
{
  if (online) {
    ShowStatus(QString(), QString());
    TBeeper::Play(TBeepType::Notify);
    return;
  }
  ShowStatus(QStringLiteral("offline"), kOfflineBanner);
  TBeeper::Play(TBeepType::Bad);
  // After the events already queued: the screen whose request failed drops
  // the kept scans itself and says how many on its error; whatever is still
  // kept then goes here.
  TUiQueue::Post([window = QPointer<TMainForm>(this)] {
    if (window)
      window->DropKeptOffline();
  });
}

void TMainForm::DropKeptOffline()
{
  // The failed request's own error may not have reached its screen yet (the
  // state change can overtake it): the screen drops the kept scans with its
  // error, so wait until every server task's events are handled and drop
  // only what is left.
  if (TTask::Outstanding() > 0) {
    QTimer::singleShot(kDropRetryMs, this, [this] { DropKeptOffline(); });
    return;
  }
  const int dropped = fTypeAhead->DropKept();
  if (dropped == 0)
    return;
  WarnOnTask(QString::fromUtf8(ENotSent(TNotSentReason::Offline).what()) + QLatin1Char('\n') +
             (dropped == 1 ? QStringLiteral("1 scan typed meanwhile was dropped.")
                           : QStringLiteral("%1 scans typed meanwhile were dropped.").arg(dropped)));
}

void TMainForm::WarnOnTask(const QString &message)
{
  // On the open task's own stack, like its other warnings; a task without
  // one reports it in a message box.
  TScreen *top = fLayers ? fLayers->GetLayer() : nullptr;
  if (auto *scan = qobject_cast<TScanForm *>(top); scan && scan->Layers()) {
    scan->Layers()->Add(TMessageForm::Warning(scan, message));
    return;
  }
  TBeeper::Play(TBeepType::Bad);
  TErrorReport::Report(message);
}

// ---------------------------------------------------------------- greeting

void TMainForm::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!fShown) {
    fShown = true;
    FormShow();
  }
}

void TMainForm::FormShow()
{
  TUiQueue::Post([window = QPointer<TMainForm>(this)] {
    if (!window)
      return;
    window->fGreeting = window->fLayers->Add(TMessageForm::Obi(window));
    // The timer belongs to the window: it dies with it, and its last step is
    // queued in order with every other UI step.
    QTimer::singleShot(gGreetingDelay, window, [window] {
      TUiQueue::Post([window] {
        if (window)
          window->GreetingFinished();
      });
    });
  });
}

void TMainForm::GreetingFinished()
{
  fLayers->Remove(fGreeting);
  fGreeting = nullptr;
  LoadTopBarIcons();
  fOutcomesButton->show();
  ui->CloseButton->show();
}

void TMainForm::LoadTopBarIcons()
{
  // The top-bar buttons are hidden until the greeting goes, and the first
  // SVG icon loads Qt's SVG icon plugin: done here, off the first frame.
  ui->KeypadButton->setIcon(QIcon(QStringLiteral(":/icons/keypad.svg")));
  ui->CloseButton->setIcon(QIcon(QStringLiteral(":/icons/cross.svg")));
  fOutcomesButton->setIcon(QIcon(QStringLiteral(":/icons/outcomes.svg")));
}

// ---------------------------------------------------------------- magnifier

void TMainForm::FormGesture(const QPoint &point)
{
  fMagnifier->CenterAt(point);
}

void TMainForm::FormTouch(TTouchAction action, int touchPoints, const QPoint &point)
{
  switch (action) {
  case TTouchAction::Up: fMagnifier->hide(); break;
  case TTouchAction::Move:
    if (touchPoints == 1 && fMagnifier->isVisible())
      fMagnifier->CenterAt(point);
    break;
  case TTouchAction::None:
  case TTouchAction::Down:
  case TTouchAction::Cancel: break;
  }
}

bool TMainForm::event(QEvent *event)
{
  if (event->type() == QEvent::Gesture) {
    auto *gestureEvent = static_cast<QGestureEvent *>(event);
    if (auto *hold = static_cast<QTapAndHoldGesture *>(gestureEvent->gesture(Qt::TapAndHoldGesture));
        hold && hold->state() == Qt::GestureFinished && fMousePressed)
      FormGesture(mapFromGlobal(hold->position().toPoint()));
    // Not marked as handled: other gestures go on as usual.
  }
  return QWidget::event(event);
}

bool TMainForm::InThisWindow(QObject *object) const
{
  auto *widget = qobject_cast<QWidget *>(object);
  return widget && widget->window() == this;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
  // The time of the tap that clicks the close button (its click handler
  // runs while this release is delivered).
  if (watched == ui->CloseButton && event->type() == QEvent::MouseButtonRelease)
    fCloseTap = static_cast<QMouseEvent *>(event)->timestamp();
  // The window's children take the mouse and touch events; the magnifier
  // follows the finger wherever it is in this window.
  switch (event->type()) {
  case QEvent::MouseButtonPress:
    if (InThisWindow(watched))
      fMousePressed = true;
    break;
  case QEvent::MouseMove:
    if (fMousePressed && fMagnifier->isVisible() && InThisWindow(watched))
      FormTouch(TTouchAction::Move, 1, mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()));
    break;
  case QEvent::MouseButtonRelease:
    if (InThisWindow(watched)) {
      fMousePressed = false;
      FormTouch(TTouchAction::Up, 1, {});
    }
    break;
  case QEvent::TouchUpdate:
    if (InThisWindow(watched)) {
      auto *touch = static_cast<QTouchEvent *>(event);
      if (!touch->points().isEmpty())
        FormTouch(TTouchAction::Move, static_cast<int>(touch->points().size()),
                  mapFromGlobal(touch->points().first().globalPosition().toPoint()));
    }
    break;
  case QEvent::TouchEnd:
  case QEvent::TouchCancel:
    if (InThisWindow(watched))
      FormTouch(event->type() == QEvent::TouchEnd ? TTouchAction::Up : TTouchAction::Cancel, 0, {});
    break;
  default: break;
  }
  return QWidget::eventFilter(watched, event);
}
