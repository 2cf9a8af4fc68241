#pragma once

#include "shell/messageform.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}
class QLabel;
class QPushButton;
class TBookingRecord;
class TLayers;
class TShiftOutcomesForm;
class TMagnifier;
class TSerialScanner;
class TTypeAhead;

// The program's only window: a fixed 360 x 720 portrait panel with a top bar
// (title, keypad button, close button), the menu of seven tasks, the screen
// stack over MainLayout, the version label and a magnifying glass.
//
// After the window is first shown it pushes the greeting overlay; a few
// seconds later (5 s) the greeting goes, the menu and the close button show.
// A menu button creates its task screen (owner: this window) and pushes it on
// fLayers; while a screen is open the menu is hidden and the title shows the
// screen's caption. The close button empties the stack, or on the menu closes
// the window; a task with work not booked (a total counted by scanning) asks
// first. Keys typed while the open task cannot take them wait for it
// (TTypeAhead); closing the task drops them.
//
// A serial scanner (the setting ScannerPort) is read by the window's
// TSerialScanner; each scan takes the way of a scanned keyboard entry
// (TTypeAhead::Enter): dropped on the menu, kept while a question is open.
// While Configuration is open the window lets go of the port (the screen
// reads it itself for its Scan Test; a port has one reader) and takes it
// again, as the settings then say, once the screen has gone.
//
// The title bar is the one place for the terminal's own state, whatever task
// is open (the next features put theirs here too, nowhere else):
//  - left, the status slot (StatusBanner): while there is state to show it
//    takes the title's place, from the left margin to the buttons, at the
//    bar's height, in large bold text of at least 4.5:1 contrast, and the
//    title comes back when it goes. It shows one state at a time, the most
//    urgent first: the offline banner ("NO CONNECTION");
//  - right, the buttons, 36 x 36, never taking the focus from the scan
//    field: the shift's outcomes button (one touch from every task and the
//    menu) left of the keypad button, then the close button, always last.
//
// The shift's outcomes (TShiftOutcomesForm) lie over everything below the
// top bar while shown, without touching the stack: the open task stays
// as it was, on top, with its focus; keys typed meanwhile wait for it
// (TTypeAhead::HoldWhileVisible). The outcomes button or the close button
// hides the list again (the close button then closes nothing else).
//
// An outcome that arrives after its task was closed (TShiftLog::Unseen)
// shows on the menu's status line, below user, branch and server, until a
// task opens after it has been shown there.
// Nothing there changes the bar's height or the task area below it: a
// state coming or going moves no field and takes no focus.
//
// The connection (TConnectionState): going offline shows the banner and
// plays the Bad sound once; the scans the type-ahead kept are dropped (the
// screen whose request failed says how many; any left are reported here).
// Coming back hides it and plays the Notify sound; the open task stays as it
// was.
class TMainForm : public QWidget
{
  Q_OBJECT

public:
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // How long the greeting stays, in milliseconds (5000). For tests; returns
  // the previous value. Applies to windows shown afterwards.
  static int SetGreetingDelay(int milliseconds);

  TLayers *Layers() const { return fLayers.get(); }
  TMessageForm *Greeting() const { return fGreeting; }
  TMagnifier *Magnifier() const { return fMagnifier; }
  // Keeps the keys typed while the open task cannot take them.
  TTypeAhead *TypeAhead() const { return fTypeAhead; }
  // Reads the serial scanner of the settings.
  TSerialScanner *SerialScanner() const { return fSerialScanner; }
  // Above the version, with the menu: "User <UserCode> · Branch <BranchCode>
  // · <server host>", from the settings as they are when the menu shows.
  QLabel *SessionLabel() const;
  // The status slot of the title bar (see above); hidden while there is no
  // state to show.
  QLabel *StatusBanner() const { return fStatusBanner; }
  // The shift's outcomes: the top bar's button and the list it shows.
  QPushButton *OutcomesButton() const { return fOutcomesButton; }
  TShiftOutcomesForm *ShiftOutcomes() const { return fShiftOutcomes; }

  static const QString kOfflineBanner;

  // Menu buttons.
  void ProductLookupButtonClick();
  void ScannerLinkButtonClick();
  void DeliverPurchaseOrderButtonClick();
  void LocateStockButtonClick();
  void PickingListButtonClick();
  void LabelPrintingButtonClick();
  void ConfigurationButtonClick();
  // Close button: back to the menu, or on the menu end the program; but the
  // second tap of a double tap (two taps within 0.6 s) that closed a task
  // does nothing on the menu.
  void Button2Click();
  // Show the on-screen keyboard, or hide it when it is showing.
  void KeypadButtonClick();
  // Show the shift's outcomes over whatever is open, or hide them.
  void OutcomesButtonClick();

  // Long tap: show the magnifier at the point (window coordinates).
  void FormGesture(const QPoint &point);
  // Finger moves and lifts: a move with exactly one finger centres the
  // magnifier under it, lifting hides it, everything else changes nothing.
  enum class TTouchAction { None, Down, Move, Up, Cancel };
  void FormTouch(TTouchAction action, int touchPoints, const QPoint &point);

protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void LayersChanged(TLayers *sender);
  void ShowSession();
  void ShowUnseen(const std::shared_ptr<const TBookingRecord> &record);
  void PlaceShiftOutcomes();
  void TypeAheadOverflow();
  void ApplyScannerPort();
  void ConnectionChanged(bool online);
  void ShowStatus(const QString &state, const QString &text);
  void DropKeptOffline();
  void WarnOnTask(const QString &message);
  void GreetingFinished();
  void LoadTopBarIcons();
  bool InThisWindow(QObject *object) const;

  std::unique_ptr<Ui::TMainForm> ui;
  std::unique_ptr<TLayers> fLayers;
  TMagnifier *fMagnifier = nullptr;
  TTypeAhead *fTypeAhead = nullptr;
  TSerialScanner *fSerialScanner = nullptr;
  QLabel *fStatusBanner = nullptr;
  QPushButton *fOutcomesButton = nullptr;
  TShiftOutcomesForm *fShiftOutcomes = nullptr;
  // The last outcome that arrived after its task was closed, as the menu
  // shows it, and whether the menu has shown it yet.
  QString fUnseenOutcome;
  bool fUnseenShown = false;
  QPointer<TMessageForm> fGreeting;
  bool fShown = false;
  bool fMousePressed = false;
  // Event times (ms) of the tap being handled on the close button, and of
  // the tap that last closed a task.
  std::optional<quint64> fCloseTap;
  std::optional<quint64> fTaskClosingTap;
};
