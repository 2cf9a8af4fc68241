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

void TOutcomeLine::Show(TOutcomeKind kind, const QString &text)
{
  fHasOutcome = true;
  fKind = kind;
  fSentence = text.size() > kMaxChars ? text.left(kMaxChars - 1) + QChar(0x2026) : text;
  // One line of text: a message with line breaks reads as one sentence.
  fSentence.replace(QLatin1Char('\n'), QLatin1Char(' '));
  setText(Mark(kind) + QLatin1Char(' ') + fSentence);
  const char *look = kind == TOutcomeKind::Success ? "success"
    : kind == TOutcomeKind::Refused                ? "refused"
                                                   : "uncertain";
  setProperty("outcome", QString::fromLatin1(look));
  style()->unpolish(this);
  style()->polish(this);
  setVisible(true);
}

void TOutcomeLine::Clear()
{
  fHasOutcome = false;
  fSentence.clear();
  clear();
  setVisible(false);
}
