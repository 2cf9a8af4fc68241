#include "scantest.h"

#include "scan/gs1elementstring.h"

#include <QDate>
#include <QStringList>

QString TScanTest::Describe(const QString &scanned)
{
  const TGs1Result result = TGs1ElementString::Read(scanned, QDate::currentDate());
  QStringList lines;
  lines << QStringLiteral("Received: ") + TGs1Result::Visible(result.Received);
  QString symbology = QStringLiteral("Symbology: ") + result.Symbology;
  if (!result.Identifier.isEmpty())
    symbology += QStringLiteral(" (") + result.Identifier + u')';
  lines << symbology;
  for (const TGs1Element &element : result.Elements) {
    QString line = u'(' + element.AI + QStringLiteral(") ") + element.Title + QStringLiteral(": ") + element.Value;
    if (element.Date)
      line += QStringLiteral(" = ") + element.Date->toString(Qt::ISODate);
    else if (!element.Decimal.isEmpty() && element.Decimal != element.Value)
      line += QStringLiteral(" = ") + element.Decimal;
    lines << line;
  }
  const QString warning = result.Warning();
  lines << (warning.isEmpty() ? QStringLiteral("Sent: ") + result.ProductCode()
                              : QStringLiteral("Not Sent: ") + warning);
  return lines.join(u'\n');
}
