#include "locationexample.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Builds one string the pattern's pieces describe. A best effort: anything it
// does not know gives a guess that the caller checks against the expression.
class TBuilder
{
public:
  explicit TBuilder(const QString &pattern) : fPattern(pattern) {}

  QString Build() { return Alternatives(); }

private:
  static constexpr int kMaxRepeat = 16;  // a longer count is no useful example
  static constexpr int kMaxDepth = 32;   // nesting, so a hostile mask cannot run the stack out

  QString Alternatives()
  {
    if (++fDepth > kMaxDepth) {
      fPos = fPattern.size();
      return {};
    }
    QString first = Sequence();
    // Only the first branch is used; the others are skipped.
    while (fPos < fPattern.size() && fPattern[fPos] == u'|') {
      ++fPos;
      (void)Sequence();
    }
    --fDepth;
    return first;
  }

  QString Sequence()
  {
    QString out;
    while (fPos < fPattern.size() && fPattern[fPos] != u'|' && fPattern[fPos] != u')') {
      const QString atom = Atom();
      const int count = Quantifier();
      for (int i = 0; i < count; ++i)
        out += atom;
    }
    return out;
  }

  QString Atom()
  {
    const QChar c = fPattern[fPos++];
    switch (c.unicode()) {
    case '^':
    case '$': return {};
    case '.': return QStringLiteral("A");
    case '(': {
      if (fPos < fPattern.size() && fPattern[fPos] == u'?') {
        // (?: ...), (?<name> ...), (?P<name> ...), (?= ...): the content counts.
        ++fPos;
        while (fPos < fPattern.size() && fPattern[fPos] != u':' && fPattern[fPos] != u'>' && fPattern[fPos] != u'=' &&
               fPattern[fPos] != u')')
          ++fPos;
        if (fPos < fPattern.size() && fPattern[fPos] != u')')
          ++fPos;
      }
      QString inner = Alternatives();
      if (fPos < fPattern.size() && fPattern[fPos] == u')')
        ++fPos;
      return inner;
    }
    case '[': return Class();
    case '\\': return Escape();
    default: return QString(c);
    }
  }

  QString Escape()
  {
    if (fPos >= fPattern.size())
      return {};
    const QChar c = fPattern[fPos++];
    switch (c.unicode()) {
    case 'd': return QStringLiteral("1");
    case 'w':
    case 'D':
    case 'S': return QStringLiteral("A");
    case 'W': return QStringLiteral("-");
    case 's': return QStringLiteral(" ");
    case 'b':
    case 'B':
    case 'A':
    case 'z':
    case 'Z': return {};
    default: return QString(c);
    }
  }

  QString Class()
  {
    bool negated = false;
    if (fPos < fPattern.size() && fPattern[fPos] == u'^') {
      negated = true;
      ++fPos;
    }
    QString members;
    bool firstChar = true;
    while (fPos < fPattern.size() && (fPattern[fPos] != u']' || firstChar)) {
      firstChar = false;
      QChar c = fPattern[fPos++];
      if (c == u'\\' && fPos < fPattern.size()) {
        const QChar e = fPattern[fPos++];
        members += e == u'd' ? QStringLiteral("0123456789") : e == u'w' ? QStringLiteral("A1") : QString(e);
        continue;
      }
      if (fPos + 1 < fPattern.size() && fPattern[fPos] == u'-' && fPattern[fPos + 1] != u']') {
        const QChar last = fPattern[fPos + 1];
        fPos += 2;
        for (char16_t u = c.unicode(); u <= last.unicode() && members.size() < 64; ++u)
          members += QChar(u);
        continue;
      }
      members += c;
    }
    if (fPos < fPattern.size())
      ++fPos;  // ']'
    if (!negated)
      return members.isEmpty() ? QString() : QString(members[0]);
    for (const QChar candidate : QStringLiteral("A1a-_ "))
      if (!members.contains(candidate))
        return QString(candidate);
    return {};
  }

  int Quantifier()
  {
    if (fPos >= fPattern.size())
      return 1;
    const QChar c = fPattern[fPos];
    int count = 1;
    if (c == u'?' || c == u'*') {
      ++fPos;
      count = 0;
    } else if (c == u'+') {
      ++fPos;
    } else if (c == u'{') {
      const qsizetype close = fPattern.indexOf(u'}', fPos);
      bool ok = false;
      const int least = close > fPos ? fPattern.mid(fPos + 1, close - fPos - 1).section(u',', 0, 0).toInt(&ok) : 0;
      if (!ok)
        return 1;  // a literal brace
      fPos = close + 1;
      count = std::min(least, kMaxRepeat);
    } else {
      return 1;
    }
    // Lazy or possessive forms change nothing here.
    if (fPos < fPattern.size() && (fPattern[fPos] == u'?' || fPattern[fPos] == u'+'))
      ++fPos;
    return count;
  }

  const QString &fPattern;
  qsizetype fPos = 0;
  int fDepth = 0;
};

bool Accepts(const QRegularExpression &regex, const QString &code)
{
  const QRegularExpressionMatch match = regex.match(code);
  return match.hasMatch() && match.capturedLength() > 0;
}

}  // namespace

QString TLocationExample::Example(const QString &mask)
{
  if (mask.isEmpty())
    return {};
  const QRegularExpression regex(mask);
  if (!regex.isValid())
    return {};
  const QString built = TBuilder(mask).Build();
  if (!built.isEmpty() && Accepts(regex, built))
    return built;
  for (const QString &shape :
       {QStringLiteral("A01"), QStringLiteral("A1"), QStringLiteral("A-01"), QStringLiteral("A01-01"),
        QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("AB12"), QStringLiteral("a01")})
    if (Accepts(regex, shape))
      return shape;
  return {};
}

QString TLocationExample::Hint(const QString &mask)
{
  if (mask.isEmpty())
    return QStringLiteral("any location");
  const QRegularExpression regex(mask);
  if (!regex.isValid())
    return QStringLiteral("not a valid expression: ") + regex.errorString();
  const QString example = Example(mask);
  return example.isEmpty() ? QStringLiteral("no example found") : QStringLiteral("e.g. ") + example;
}
