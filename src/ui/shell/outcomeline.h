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
//
// Compact (SetCompact): smaller, on one line cut with "…" to the width (the
// whole text in the tooltip), for a line shown above a card or an overlay;
// the style sheet's property "compact". An outcome may name what it is about
// (its subject, an identity only), so that a later word on the same thing
// (a check of an uncertain booking) replaces it only while it is still
// shown.
// Owned by its Qt parent; UI thread only.
class TOutcomeLine : public QLabel
{
  Q_OBJECT

public:
  static constexpr int kMaxChars = 300;

  explicit TOutcomeLine(QWidget *parent);

  // Shows the mark of `kind` and `text`, about `subject` (may be null).
  void Show(TOutcomeKind kind, const QString &text, const void *subject = nullptr);
  // No outcome (the next scan has started).
  void Clear();

  bool HasOutcome() const { return fHasOutcome; }
  TOutcomeKind Kind() const { return fKind; }
  // The sentence without its mark.
  QString Sentence() const { return fSentence; }
  // The mark and the sentence, whole also when compact.
  QString FullText() const;
  // What the outcome shown is about (null: nothing named, or no outcome).
  const void *Subject() const { return fSubject; }

  void SetCompact(bool compact);
  bool IsCompact() const { return fCompact; }

  static QChar Mark(TOutcomeKind kind);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void Render();

  bool fHasOutcome = false;
  bool fCompact = false;
  TOutcomeKind fKind = TOutcomeKind::Success;
  QString fSentence;
  const void *fSubject = nullptr;
};
