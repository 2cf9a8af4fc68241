#include "outcomeline.h"

#include <QStyle>

TOutcomeLine::TOutcomeLine(QWidget *parent) : QLabel(parent)
{
  setObjectName(QStringLiteral("OutcomeLine"));
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setFocusPolicy(Qt::NoFocus);
  setVisible(false);
}

QChar TOutcomeLine::Mark(TOutcomeKind kind)
{
  switch (kind) {
  case TOutcomeKind::Success: return QChar(0x2713);  // ✓
  case TOutcomeKind::Refused: return QChar(0x2717);  // ✗
  case TOutcomeKind::Uncertain: return QLatin1Char('?');
  }
  return QLatin1Char('?');
}

void TOutcomeLine::Show(TOutcomeKind kind, const QString &text, const void *subject)
{
  fHasOutcome = true;
  fKind = kind;
  fSubject = subject;
  fSentence = text.size() > kMaxChars ? text.left(kMaxChars - 1) + QChar(0x2026) : text;
  // One line of text: a message with line breaks reads as one sentence.
  fSentence.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const char *look = kind == TOutcomeKind::Success ? "success"
    : kind == TOutcomeKind::Refused                ? "refused"
                                                   : "uncertain";
  setProperty("outcome", QString::fromLatin1(look));
  style()->unpolish(this);
  style()->polish(this);
  Render();
  setVisible(true);
}

void TOutcomeLine::Clear()
{
  fHasOutcome = false;
  fSubject = nullptr;
  fSentence.clear();
  clear();
  setToolTip(QString());
  setVisible(false);
}

QString TOutcomeLine::FullText() const
{
  return fHasOutcome ? Mark(fKind) + QLatin1Char(' ') + fSentence : QString();
}

void TOutcomeLine::SetCompact(bool compact)
{
  if (compact == fCompact)
    return;
  fCompact = compact;
  setWordWrap(!compact);
  // Compact, the line takes the width it is given: a long sentence is cut
  // to it, and never widens the screen.
  setSizePolicy(compact ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
  setProperty("compact", compact);
  style()->unpolish(this);
  style()->polish(this);
  Render();
}

void TOutcomeLine::resizeEvent(QResizeEvent *event)
{
  QLabel::resizeEvent(event);
  if (fCompact)
    Render();
}

void TOutcomeLine::Render()
{
  if (!fHasOutcome)
    return;
  const QString full = FullText();
  if (!fCompact) {
    setText(full);
    setToolTip(QString());
    return;
  }
  // One line: cut to the room there is (none yet before the first layout:
  // the whole text then, cut at the first resize).
  const int room = contentsRect().width();
  setText(room > 0 ? fontMetrics().elidedText(full, Qt::ElideRight, room) : full);
  setToolTip(full);
}
