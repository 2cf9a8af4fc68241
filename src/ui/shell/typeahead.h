#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Keeps the keys that arrive while the terminal cannot take them, and types
// them into the text field that next can.
//
// A barcode scanner types a whole code and Enter in a few milliseconds, and
// the next scan often comes before the server has answered the last one.
// Without this the keys of that scan would land on a disabled field, a busy
// overlay or a field that is about to be replaced, and be lost or split.
//
// While a task is open (SetScope), every key press and release that reaches
// the focused widget (or the window when nothing has the focus) is kept, in
// order, unless the terminal is ready for it:
//   - the focused widget is an enabled, visible, editable QLineEdit inside
//     the open task;
//   - no server task of the screens is still running or has events not yet
//     handled (TTask::Outstanding);
//   - nothing is left on the UI queue (a delayed focus change, the select-all
//     of a field that just took the focus, a card about to be shown);
//   - no question (HoldWhileVisible) is on screen: keys never answer one;
//   - no scan submitted with Enter is still being handled, and no key is
//     kept already (keys keep their order).
// Once the terminal is ready again the kept keys are typed into the focused
// field exactly as they came, up to and including the next Enter; then the
// scan that Enter submitted is waited for before the next one goes.
//
// Closing the task (SetScope with another screen or none) drops what was
// kept: nothing kept reaches another task. At most MaxKeys key presses are
// kept; a scan that does not fit is dropped whole (everything up to its
// Enter), the scans kept before it stay, and the overflow report is called
// once for it (the main window shows a warning with the Bad sound).
//
// One object per window, created by the main window. It filters the
// application's events, UI thread only.
class TTypeAhead final : public QObject
{
  Q_OBJECT

public:
  static constexpr int kDefaultMaxKeys = 4096;
  static const QString kOverflowMessage;

  explicit TTypeAhead(QObject *parent = nullptr);
  ~TTypeAhead() override;

  // The open task: keys are kept only for a widget inside it, and only while
  // it is set. Changing it (also to null) drops every kept key.
  void SetScope(QWidget *task);
  QWidget *Scope() const { return fScope.data(); }

  // Called once for every scan dropped because too many keys were waiting.
  void SetOverflowReport(std::function<void()> report);
  void SetMaxKeys(int keys) { fMaxKeys = keys; }

  // Key presses kept now.
  int KeptKeys() const { return fKeptPresses; }

  // Drops the scans kept now, for the request they waited for failed for
  // want of a connection (or the terminal went offline): nothing typed in a
  // dead spot is sent later. A scan whose keys are still arriving goes
  // whole: the rest of it, up to its Enter, is dropped as it comes. The
  // release of a key whose press already went to a field stays, so the
  // field sees both halves of that keystroke. Returns the number of scans
  // dropped: runs of kept keys ended by Enter, and the unfinished one.
  int DropKept();
  // Whether anything is kept, or a submitted scan is still being handled.
  bool IsHolding() const { return fHolding || !fKept.empty(); }

  // Keys are kept while the widget is alive and visible (a yes/no question):
  // they are typed once it has been answered by touch and a field has taken
  // the focus. Any number of widgets may be registered.
  static void HoldWhileVisible(QWidget *widget);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool IsReady() const;
  QLineEdit *Target() const;
  void Keep(const QKeyEvent &event);
  void Drop();
  void Check();
  void Deliver();
  void ScheduleCheck();
  static bool IsEnter(const QKeyEvent &event);

  QPointer<QWidget> fScope;
  std::deque<std::unique_ptr<QKeyEvent>> fKept;
  int fKeptPresses = 0;
  int fMaxKeys = kDefaultMaxKeys;
  bool fHolding = false;     // a submitted scan is still being handled
  bool fDiscarding = false;  // dropping the rest of a scan that did not fit
  bool fDelivering = false;  // our own key events are on their way
  QSet<int> fLivePresses;    // keys pressed and passed on, released later
  QTimer fCheckTimer;
  std::function<void()> fOverflowReport;
};
