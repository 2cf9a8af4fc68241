#pragma once

#include <QtGlobal>

// Tells a scanner's keys from a person's, from the keys' own time stamps.
//
// A keyboard-mode scanner types a whole code in one burst; a person types a
// key at a time. The time stamps are the X server's
// (QKeyEvent::timestamp(), milliseconds): they are stamped when the key
// comes in, so they keep their spacing when the UI thread is busy and reads
// a whole burst at once.
//
// The rule, for a run of key presses:
//   - a key at most kScanGapMs after the one before continues the run; so
//     does, once in a run, a key less than kTypedGapMs after it (a late key,
//     the machine being busy); any longer gap starts a new run (the one
//     before is over);
//   - a run becomes Scanned with its kMinScanCharacters-th character;
//   - a run ended before that (a longer gap, a terminator, the caller's hold
//     running out with no further key) was Typed;
//   - a key with time stamp 0 (made by the program or a test: QTest) or an
//     auto-repeated key is Typed at once and is a run of its own;
//   - once Scanned, a run goes on over pauses of up to kScanPauseMs, and
//     over its terminator (a scanner that sends its stored scans in one
//     burst sends the next one right behind).
//
// The figures come from measuring key events under Xvfb on a loaded
// two-core machine (load 6 to 10). Keys sent with the X server timing them
// (XTest's delay) 5 ms apart arrived 6 to 24 ms apart; 40 ms apart as 41 to
// 66 ms (95 % at most 56 ms, 2 gaps in 360 above 60 ms); 130 ms apart as
// 131 to 150 ms. xdotool's "type --delay 130", the usual stand-in for a
// person, presses a key every 65 to 213 ms (it sleeps half the delay per
// press, so never less than 65 ms); "--delay 5" gave 2 to 100 ms and
// "--delay 40" 20 to 172 ms, xdotool itself being late under load. With the
// UI thread blocked for 200 ms the time stamps kept these gaps while the
// program read the keys of that time in one go. So 60 ms: above what a
// 40 ms scanner needs almost always, below the fastest stand-in person; the
// one late key forgiven keeps a slow scanner's first keys together on a busy
// machine, and a person never has two keys within 60 ms in a row.
//
// Only keys that give the entry's text and its terminators are fed: not
// modifier keys on their own (IsModifierKey), not releases. Time stamps are
// compared modulo 2^32 (X time wraps after 49.7 days); one that goes back
// starts a new run.
//
// The hold: a caller that must know a key's kind before delivering it holds
// the key, and after HoldMs() of wall-clock time with no further key calls
// Silence(). For an undecided run that is the longest gap that may still
// continue it plus kReadDelayMs, the time between the X server stamping a
// key and the program reading it: 100 ms at first, 80 ms once the late key
// is spent; so typing still feels immediate. The hold is counted from when
// the caller received the last key; a caller should take the keys already
// waiting (read during a busy spell) before it acts on the hold's end.
//
// A plain value, one per keyboard; not thread-safe.
class TKeyBurst final
{
public:
  enum class TKind {
    Undecided,  // too few keys yet: hold them
    Scanned,
    Typed,
  };

  enum class TKey {
    Character,   // a key that gives text (GS included)
    Terminator,  // Enter or Tab
  };

  static constexpr quint32 kScanGapMs = 60;
  static constexpr quint32 kTypedGapMs = 80;
  static constexpr int kMinScanCharacters = 4;
  static constexpr quint32 kScanPauseMs = 100;
  static constexpr int kReadDelayMs = 20;

  struct TStep
  {
    // The key began a new run: the run before it is over. Its keys still held
    // (undecided ones) were typed.
    bool NewRun = false;
    // What the key's run is, as far as known now.
    TKind Kind = TKind::Undecided;
  };

  // One key press with its time stamp (QKeyEvent::timestamp()) and
  // QKeyEvent::isAutoRepeat().
  TStep Press(quint64 timestamp, bool autoRepeat, TKey key = TKey::Character);

  // The caller's hold ran out with no further key: the run is over. Returns
  // what it was: Typed for a run still undecided, Scanned for a scan. With no
  // run open, what the last run was (Undecided before the first key).
  TKind Silence();

  // The current (or last) run's kind.
  TKind Kind() const { return fKind; }

  // How long (wall clock, ms) to wait for a further key after the last one
  // before calling Silence(): while undecided, the longest gap that may
  // still continue the run plus kReadDelayMs; kScanPauseMs + kReadDelayMs in
  // a scan (a scanner that sends no terminator is done after that); 0 when
  // nothing is open.
  int HoldMs() const;

  // Keys that are never fed: Shift, Control, Alt, Meta, the locks.
  static bool IsModifierKey(int qtKey);

  // Forget the run (focus moved, the task closed).
  void Reset() { *this = TKeyBurst(); }

private:
  bool fOpen = false;       // a run is open
  bool fLastTimed = false;  // the last key had a usable time stamp
  quint32 fLastTime = 0;    // its time stamp (X time, modulo 2^32)
  int fCharacters = 0;      // characters in the open run
  bool fLateSpent = false;  // the open run has had its late key
  TKind fKind = TKind::Undecided;
};
