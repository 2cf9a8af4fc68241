#pragma once

#include "entry.h"
#include "scan/keyburst.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QWidget;

// The key filter of the window: sees every key of the open task, turns the
// keys into entries (TEntry) and keeps them while the terminal cannot take
// them, so that no scan is ever lost, split, glued to another or half typed
// into a field.
//
// Entries, not keys. Every key press is classified by its time stamp
// (TKeyBurst: a scanner's burst or a person's keys). Keys are held until
// their run's kind is known, then handed on together:
//   - typed keys are typed into the focused field as they came (replayed as
//     key events), so editing, Backspace and the field's own Enter work as
//     ever; a typed key is held no longer than TKeyBurst::HoldMs() (about
//     0.1 s), keys without time stamp or without hardware code (made by
//     the program: QTest, an input method) not at all;
//   - a scan is one entry: its text (read through the US layout with the
//     setting ScannerKeyboard US, from the keys' hardware codes, GS
//     included; as the terminal's layout made it otherwise), how it ended
//     (Enter, Tab, or nothing: a pause of TKeyBurst::HoldMs() after a scan
//     without terminator), its keys. It goes to the field as a whole through
//     TEditBehaviour::Deliver: no key of it ever reaches a field, the scan
//     replaces the field's text, its Tab never moves the focus. A field that
//     names itself with RouteScans (Configuration's Scan Test) takes every
//     scan of its task, whatever has the focus.
// A scan from elsewhere (a serial scanner) comes in through Enter and takes
// the same way.
//
// Kept while busy. While a task is open (SetScope) the entries wait, in
// order, until the terminal is ready for them:
//   - the focused widget is an enabled, visible, editable QLineEdit inside
//     the open task (for a scan: the task's routed field, or that);
//   - no server task of the screens is still running or has events not yet
//     handled (TTask::Outstanding);
//   - nothing is left on the UI queue (a delayed focus change, the select-all
//     of a field that just took the focus, a card about to be shown);
//   - no question (HoldWhileVisible) is on screen: keys never answer one;
//   - no entry submitted (a typed Enter, a scan) is still being handled, and
//     nothing is kept already (entries keep their order).
// Then one entry goes (typed keys up to and including their Enter, or one
// scan), and what it submitted is waited for before the next one goes.
//
// Closing the task (SetScope with another screen or none) drops what was
// kept: nothing kept reaches another task; so does DropKept (a question
// answered No). With no task open (the menu) keys pass untouched and scans
// from elsewhere are dropped. At most MaxKeys key presses are kept (a scan
// from elsewhere counts its characters); a scan that does not fit is dropped
// whole, the scans kept before it stay, and the overflow report is called
// once for it (the main window shows a warning with the Bad sound). The
// bound, 16384, holds a Bluetooth scanner's stored scans flushed in one
// burst (50 GS1 scans of 80 characters are 4050 presses) with room to spare.
//
// One object per window, created by the main window as its child. It filters
// the application's events, UI thread only.
class TTypeAhead final : public QObject
{
  Q_OBJECT

public:
  static constexpr int kDefaultMaxKeys = 16384;
  static const QString kOverflowMessage;

  explicit TTypeAhead(QObject *parent = nullptr);
  ~TTypeAhead() override;

  // The type-ahead of the widget's window (its child), or null.
  static TTypeAhead *Of(const QWidget *widget);

  // The open task: keys are kept only for a widget inside it, and only while
  // it is set. Changing it (also to null) drops every kept key.
  void SetScope(QWidget *task);
  QWidget *Scope() const { return fScope.data(); }

  // Called once for every scan dropped because too many keys were waiting.
  void SetOverflowReport(std::function<void()> report);
  void SetMaxKeys(int keys) { fMaxKeys = keys; }

  // Key presses kept now (those of scans kept whole included).
  int KeptKeys() const;
  // Whether anything is kept or held, or a submitted entry is still being
  // handled.
  bool IsHolding() const;

  // A scan that did not come from the keyboard (a serial scanner): kept and
  // delivered like a scanned keyboard entry. False when it was dropped (no
  // task open, or no room).
  bool Enter(const TEntry &entry);

  // Drops every entry kept and every key held (not an entry already being
  // handled); returns how many entries (scans, or typed entries with their
  // Enter) that were. A scan whose keys are still coming is dropped up to
  // its end.
  int DropKept();
  // Drops the scans kept (and the one still arriving, up to its end); typed
  // keys stay. Returns how many scans that were. For a question answered
  // No: a scan made while it was up was meant for a moment that has passed,
  // while keys typed meanwhile are what the user typed next.
  int DropKeptScans();

  // Keys are kept while the widget is alive and visible (a yes/no question):
  // they are typed once it has been answered by touch and a field has taken
  // the focus. Any number of widgets may be registered.
  static void HoldWhileVisible(QWidget *widget);
  // Every scan of the open task goes to this field while it is inside the
  // task, visible and enabled, whatever has the focus (the Scan Test of
  // Configuration). Any number of fields may be registered.
  static void RouteScans(QLineEdit *field);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // One thing kept: a typed key event, replayed as it came, or a scan.
  struct TItem
  {
    std::unique_ptr<QKeyEvent> Key;
    std::optional<TEntry> Entry;
    int Presses = 0;
  };

  bool KeyPress(const QKeyEvent &event);
  bool KeyRelease(const QKeyEvent &event);
  bool Typed(const QKeyEvent &event);
  void Keep(const QKeyEvent &event);
  bool HasRoom(int presses);
  void Overflow();
  void BeginScan();
  void AddScanKey(const QKeyEvent &event);
  void FinishScan(TEntryEnd end);
  void EndRun();
  void FlushUndecided();
  void StartHold();
  void Discard();
  void StartDiscardHold();
  void HoldEnded();
  void Swallow(const QKeyEvent &event);
  bool Swallowed(const QKeyEvent &event);
  void Drop();
  // Forgets the scan being read and the classifier's run (not what is kept).
  void ForgetRun();
  void Check();
  void Deliver();
  void ScheduleCheck();
  bool IsSettled() const;
  bool IsReady() const;
  QLineEdit *Target() const;
  QLineEdit *ScanTarget() const;
  static bool IsEnter(const QKeyEvent &event);
  static bool IsTerminator(const QKeyEvent &event);

  QPointer<QWidget> fScope;
  std::deque<TItem> fKept;
  int fKeptPresses = 0;
  int fMaxKeys = kDefaultMaxKeys;
  bool fHolding = false;     // a submitted entry is still being handled
  bool fDiscarding = false;  // dropping the rest of a scan that did not fit
  bool fDelivering = false;  // our own key events are on their way
  QSet<int> fLivePresses;    // keys pressed and passed on, released later

  // The run of keys being classified.
  TKeyBurst fBurst;
  std::vector<std::unique_ptr<QKeyEvent>> fUndecided;  // its keys while its kind is not known
  int fUndecidedPresses = 0;
  bool fScanning = false;  // it is a scan
  TEntry fScan;            // the scan being read (its keys so far)
  QString fScanText;       // what the terminal's layout made of them
  int fScanPresses = 0;
  // Keys taken into a scan whose release is still to come (Qt key and
  // hardware code): the release goes nowhere.
  QList<QPair<int, quint32>> fSwallow;
  QTimer fHoldTimer;
  QElapsedTimer fHoldClock;
  int fHoldMs = 0;
  bool fHoldExtended = false;

  QTimer fCheckTimer;
  std::function<void()> fOverflowReport;
};
