#include "servermessage.h"

#include "webclientjson.h"

#include <QTextBoundaryFinder>

namespace {

const QChar kEllipsis(0x2026);

// What a code point becomes: dropped, a blank, or itself.
enum class TKeep { Drop, Blank, Char };

TKeep Classify(char32_t c)
{
  switch (QChar::category(c)) {
  case QChar::Other_Control:
    // Tab, line feed, vertical tab, form feed, carriage return, NEL: white
    // space between words; every other control character goes.
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 ? TKeep::Blank : TKeep::Drop;
  case QChar::Other_Format:     // bidi overrides and isolates, zero-width marks, BOM
  case QChar::Other_Surrogate:  // half of a pair that has no other half
    return TKeep::Drop;
  case QChar::Separator_Line:
  case QChar::Separator_Paragraph:
  case QChar::Separator_Space: return TKeep::Blank;
  default: return TKeep::Char;
  }
}

// Equal but for letter case and blanks at the ends.
bool SameWords(const QString &a, const QString &b)
{
  return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString TServerMessage::Clean(const QString &text)
{
  QString out;
  out.reserve(qMin(text.size(), 4 * kMaxChars));
  bool blank = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    switch (Classify(c)) {
    case TKeep::Drop: continue;
    case TKeep::Blank: blank = !out.isEmpty(); continue;
    case TKeep::Char: break;
    }
    if (blank)
      out += QLatin1Char(' ');
    blank = false;
    if (QChar::requiresSurrogates(c)) {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
    // Far enough past the limit to cut at a whole character below: the rest
    // of a huge text is never copied.
    if (out.size() > 4 * kMaxChars)
      break;
  }
  if (out.size() <= kMaxChars)
    return out;

  // Cut at the last boundary between two whole characters that leaves room
  // for the ellipsis.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, out);
  finder.setPosition(kMaxChars - 1);
  const qsizetype cut = finder.isAtBoundary() ? kMaxChars - 1 : qMax<qsizetype>(0, finder.toPreviousBoundary());
  QString shown = out.left(cut);
  while (shown.endsWith(QLatin1Char(' ')))
    shown.chop(1);
  return shown + kEllipsis;
}

QString TServerMessage::FromErrorBody(const QByteArray &body, const QString &reasonPhrase)
{
  if (body.isEmpty() || body.size() > kMaxBodyBytes)
    return {};
  try {
    const nlohmann::json reply = WebClientJson::ParseOrNull(body);
    if (!reply.is_object())
      return {};
    const QString reason = Clean(reasonPhrase);
    for (const char *name : {"message", "Message", "error_description", "error"}) {
      const auto member = reply.find(name);
      if (member == reply.end() || !member->is_string())
        continue;
      const QString text = Clean(QString::fromStdString(member->get_ref<const std::string &>()));
      if (!text.isEmpty() && !SameWords(text, reason))
        return text;
    }
  } catch (...) {
    // Too many values, too deep, out of memory: no message, the status line
    // says enough.
  }
  return {};
}
