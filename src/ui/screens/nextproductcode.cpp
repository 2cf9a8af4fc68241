#include "nextproductcode.h"

#include "web/currency.h"

QString NextProductCode(const QString &entered, const QLocale &locale)
{
  const QString text = entered.trimmed();
  if (text.isEmpty())
    return {};

  // Plain form: [sign] digits [group separators between digits] [decimal
  // separator and digits]. Taken apart as text so nothing is lost.
  const QString decimal = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  const QString minus = locale.negativeSign();
  const QString plus = locale.positiveSign();

  // A minus stays with the code; a plus is only the number's sign, and no
  // product code starts with one.
  QString sign;
  qsizetype i = 0;
  for (const QString &s : {QStringLiteral("-"), minus, QStringLiteral("+"), plus}) {
    if (!s.isEmpty() && text.startsWith(s)) {
      if (s == QStringLiteral("-") || s == minus)
        sign = QStringLiteral("-");
      i = s.size();
      break;
    }
  }

  QString digits;
  bool plain = true;
  bool anyFraction = false;
  while (i < text.size()) {
    const QChar c = text.at(i);
    if (c.isDigit() && c.unicode() < 128) {
      digits += c;
      ++i;
    } else if (!group.isEmpty() && text.mid(i, group.size()) == group && !digits.isEmpty()) {
      i += group.size();
    } else if (!decimal.isEmpty() && text.mid(i, decimal.size()) == decimal) {
      i += decimal.size();
      anyFraction = true;
      break;
    } else {
      plain = false;
      break;
    }
  }
  if (plain && anyFraction) {
    for (; i < text.size(); ++i)
      if (!(text.at(i).isDigit() && text.at(i).unicode() < 128)) {
        plain = false;
        break;
      }
  }

  if (plain) {
    // A number at all needs digits on one side of the separator.
    if (digits.isEmpty())
      return {};
    bool allZero = true;
    for (QChar c : digits)
      if (c != u'0')
        allZero = false;
    if (allZero)
      return {};
    return sign + digits;
  }

  // Anything else the number reader accepts (an exponent): the value's whole
  // part in plain digits.
  const std::optional<TCurrency> value = TCurrency::TryFromText(text, locale);
  if (!value || value->Trunc() == 0)
    return {};
  return QString::number(value->Trunc());
}
