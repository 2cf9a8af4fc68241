#include "gs1digitallink.h"

#include "gs1aitable.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

#include <optional>

namespace {

bool AllDigits(QStringView text)
{
  if (text.isEmpty())
    return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

int HexValue(QChar c)
{
  if (c >= u'0' && c <= u'9')
    return c.unicode() - u'0';
  if (c >= u'A' && c <= u'F')
    return c.unicode() - u'A' + 10;
  if (c >= u'a' && c <= u'f')
    return c.unicode() - u'a' + 10;
  return -1;
}

// Percent-decoding (RFC 3986) to UTF-8 text; empty when a "%" is not
// followed by two hex digits or the bytes are no UTF-8.
std::optional<QString> Decoded(QStringView text)
{
  QByteArray bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'%') {
      bytes += QString(c).toUtf8();
      continue;
    }
    if (i + 2 >= text.size())
      return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    bytes += char(high * 16 + low);
    i += 2;
  }
  QString decoded = QString::fromUtf8(bytes);
  if (decoded.contains(QChar::ReplacementCharacter) && !text.contains(QChar::ReplacementCharacter))
    return std::nullopt;
  return decoded;
}

QString Label(const QString &ai)
{
  return u'(' + ai + u')';
}

// The key's value as it stands in the path, a GTIN-8, -12 or -13 as its
// GTIN-14.
QString KeyValue(QStringView ai, const QString &value)
{
  if (ai == u"01" && AllDigits(value) && (value.size() == 8 || value.size() == 12 || value.size() == 13))
    return QString(14 - value.size(), u'0') + value;
  return value;
}

// Whether a path segment holds a value of the key's form (its characters
// and length; a wrong check digit still makes it a Digital Link, a damaged
// one): "/01/about" on a shop's web site is no GTIN.
bool LooksLikeKey(QStringView ai, QStringView encoded)
{
  const std::optional<QString> value = Decoded(encoded);
  if (!value || value->isEmpty())
    return false;
  TGs1Element element;
  element.AI = ai.toString();
  element.Value = KeyValue(ai, *value);
  QString text;
  const TGs1Error error = TGs1AiTable::CheckValue(element, QDate(2000, 1, 1), text);
  return error == TGs1Error::None || error == TGs1Error::CheckDigit;
}

}  // namespace

TGs1DigitalLink::TOutcome TGs1DigitalLink::Read(const QString &uri, std::vector<TGs1Element> &elements,
                                                TGs1Error &error, QString &text)
{
  elements.clear();
  // Scheme and host.
  qsizetype pos = 0;
  if (uri.startsWith(u"https://", Qt::CaseInsensitive))
    pos = 8;
  else if (uri.startsWith(u"http://", Qt::CaseInsensitive))
    pos = 7;
  else
    return TOutcome::NotDigitalLink;
  qsizetype pathStart = pos;
  while (pathStart < uri.size() && uri[pathStart] != u'/' && uri[pathStart] != u'?' && uri[pathStart] != u'#')
    ++pathStart;
  if (pathStart == pos)
    return TOutcome::NotDigitalLink;
  qsizetype pathEnd = pathStart;
  while (pathEnd < uri.size() && uri[pathEnd] != u'?' && uri[pathEnd] != u'#')
    ++pathEnd;
  const qsizetype fragment = uri.indexOf(u'#', pathEnd);
  const QStringView query = pathEnd < uri.size() && uri[pathEnd] == u'?'
    ? QStringView(uri).mid(pathEnd + 1, (fragment < 0 ? uri.size() : fragment) - pathEnd - 1)
    : QStringView();

  QList<QStringView> segments = QStringView(uri).mid(pathStart, pathEnd - pathStart).split(u'/');
  if (!segments.isEmpty() && segments.front().isEmpty())
    segments.removeFirst();
  if (!segments.isEmpty() && segments.back().isEmpty())
    segments.removeLast();

  // The primary key: the first place from which the rest of the path is
  // the key, its value, and qualifiers with their values.
  qsizetype start = -1;
  for (qsizetype i = 0; i + 1 < segments.size() && start < 0; ++i) {
    if ((segments.size() - i) % 2 != 0 || !TGs1AiTable::IsPrimaryKey(segments[i]))
      continue;
    QStringList qualifiers;
    bool pairs = true;
    for (qsizetype q = i + 2; q < segments.size() && pairs; q += 2) {
      pairs = AllDigits(segments[q]) && !segments[q + 1].isEmpty();
      qualifiers << segments[q].toString();
    }
    if (pairs && TGs1AiTable::AreQualifiers(segments[i], qualifiers) && LooksLikeKey(segments[i], segments[i + 1]))
      start = i;
  }
  if (start < 0)
    return TOutcome::NotDigitalLink;

  const auto add = [&](QStringView ai, QStringView encoded) {
    const std::optional<QString> value = Decoded(encoded);
    if (!value) {
      error = TGs1Error::WrongKind;
      text = Label(ai.toString()) + QStringLiteral(" Holds A Broken Percent-Encoding");
      return false;
    }
    TGs1Element element;
    element.AI = ai.toString();
    element.Value = KeyValue(ai, *value);
    elements.push_back(std::move(element));
    return true;
  };
  for (qsizetype i = start; i + 1 < segments.size(); i += 2)
    if (!add(segments[i], segments[i + 1]))
      return TOutcome::Fault;

  for (QStringView parameter : query.split(u'&')) {
    const qsizetype equals = parameter.indexOf(u'=');
    const QStringView key = equals < 0 ? parameter : parameter.first(equals);
    if (!AllDigits(key))
      continue;  // not an AI: another parameter of the link
    if (!TGs1AiTable::Find(key)) {
      error = TGs1Error::UnknownAI;
      text = QStringLiteral("Unknown AI ") + Label(key.first(std::min<qsizetype>(key.size(), 4)).toString());
      return TOutcome::Fault;
    }
    if (!add(key, equals < 0 ? QStringView() : parameter.mid(equals + 1)))
      return TOutcome::Fault;
  }
  return TOutcome::Read;
}
