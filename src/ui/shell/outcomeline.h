#pragma once

#include <QLabel>

// What came of the last thing done in a task.
enum class TOutcomeKind {
  Success,    // the server took it
  Refused,    // the server said no, or it never reached the server: not done
  Uncertain,  // the answer was lost: it may have been done
};

// The last outcome of a task, in the empty area under its code field, for a
// user who missed the sound: a mark (✓ ✗ ?) and a sentence, large and
// left-aligned. The colour comes from the style sheet by the dynamic property
// "outcome" ("success", "refused", "uncertain"); the mark says the same, so
// colour is never the only signal.
//
// The text is plain (a server's message never renders as markup) and cut at
// kMaxChars. Held in memory only. Hidden while there is no outcome.
// Owned by its Qt parent; UI thread only.
class TOutcomeLine : public QLabel
{
  Q_OBJECT

public:
  static constexpr int kMaxChars = 300;

  explicit TOutcomeLine(QWidget *parent);

  // Shows the mark of `kind` and `text`.
  void Show(TOutcomeKind kind, const QString &text);
  // No outcome (the next scan has started).
  void Clear();

  bool HasOutcome() const { return fHasOutcome; }
  TOutcomeKind Kind() const { return fKind; }
  // The sentence without its mark.
  QString Sentence() const { return fSentence; }

  static QChar Mark(TOutcomeKind kind);

private:
  bool fHasOutcome = false;
  TOutcomeKind fKind = TOutcomeKind::Success;
  QString fSentence;
};
