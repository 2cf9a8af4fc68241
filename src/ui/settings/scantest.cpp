#include "scantest.h"

#include "scan/gs1elementstring.h"
#include "shell/uskeymap.h"

#include <QDate>
#include <QStringList>

namespace {

// Received, Symbology, the elements, Sent.
QStringList Lines(const QString &scanned)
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
  return lines;
}

QString InputLine(const TEntry &entry)
{
  const bool scanned = entry.Kind == TEntryKind::Scanned;
  if (scanned && entry.Keys.isEmpty())
    return QStringLiteral("Input: Scanned from the serial port");
  QString line = scanned ? QStringLiteral("Input: Scanned") : QStringLiteral("Input: Typed");
  switch (entry.End) {
  case TEntryEnd::Enter: line += QStringLiteral(", ends with Enter"); break;
  case TEntryEnd::Tab: line += QStringLiteral(", ends with Tab"); break;
  case TEntryEnd::None: line += QStringLiteral(", ends with nothing"); break;
  }
  return line;
}

}  // namespace

QString TScanTest::Describe(const QString &scanned)
{
  return Lines(scanned).join(u'\n');
}

QString TScanTest::Describe(const TEntry &entry, TScannerKeyboard keyboard)
{
  const TUsKeymap::TReading reading = TUsKeymap::Check(entry);
  const bool scanned = entry.Kind == TEntryKind::Scanned;
  const bool readAsUs = keyboard == TScannerKeyboard::Us && scanned && reading.Known;
  QStringList lines = Lines(readAsUs ? reading.Us : entry.Text);
  lines.insert(1, InputLine(entry));
  if (reading.Differs) {
    if (readAsUs) {
      lines << QStringLiteral("Terminal Layout: ") + TGs1Result::Visible(reading.Arrived) +
          QStringLiteral(" (read on the US keyboard instead: Scanner Keyboard US)");
    } else if (keyboard == TScannerKeyboard::Us) {
      lines << QStringLiteral("US Keyboard: ") + TGs1Result::Visible(reading.Us) +
          QStringLiteral(" (not used: typed keys keep the terminal's layout)");
    } else {
      lines << QStringLiteral("US Keyboard: ") + TGs1Result::Visible(reading.Us);
      lines << (scanned ? QStringLiteral("Fix: if that is the code, set Scanner Keyboard to US")
                        : QStringLiteral("Fix: if that is the code, set Scanner Keyboard to US; the scanner must also "
                                         "send faster, it arrived as typed"));
    }
  }
  if (reading.CapsLock)
    lines << QStringLiteral("Caps Lock: on, letters come in the wrong case; turn it off");
  return lines.join(u'\n');
}
