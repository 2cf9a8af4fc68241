#include "values/regionalnumber.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The parts in one line: sign, whole digits, '.', fraction digits, then
// " grouped" and " e<exponent>" where they apply.
QString Describe(const std::optional<TRegionalNumber> &number)
{
  if (!number)
    return u"not a number"_s;
  QString out = (number->Negative() ? u"-"_s : u"+"_s) + number->Whole() + u'.' + number->Fraction();
  if (number->Grouped())
    out += u" grouped"_s;
  if (number->HasExponent())
    out += u" e"_s + QString::number(number->Exponent());
  return out;
}

}  // namespace

class TRegionalNumberTest : public QObject
{
  Q_OBJECT

private slots:
  void read_data()
  {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts");

    const QString en = u"en_US"_s;
    const QString de = u"de_DE"_s;
    const auto row = [](const QString &locale, const QString &text, const QString &parts) {
      QTest::addRow("%s '%s'", qPrintable(locale), qPrintable(text)) << locale << text << parts;
    };

    // Groups: proper groups only, the one before the separator of three.
    row(en, u"1,234.5"_s, u"+1234.5 grouped"_s);
    row(en, u"12,34"_s, u"not a number"_s);
    row(en, u"1,234,567"_s, u"+1234567. grouped"_s);
    row(en, u"12,34,567"_s, u"+1234567. grouped"_s);  // Indian grouping
    row(en, u"1234,567"_s, u"not a number"_s);
    row(en, u"1,2,345"_s, u"not a number"_s);
    row(en, u",123"_s, u"not a number"_s);
    row(en, u"1,234,"_s, u"not a number"_s);
    row(en, u"1,,234"_s, u"not a number"_s);
    row(en, u"1.234,5"_s, u"not a number"_s);
    row(en, u"1.5"_s, u"+1.5"_s);
    row(de, u"1.234,5"_s, u"+1234.5 grouped"_s);
    row(de, u"12,34"_s, u"+12.34"_s);
    row(de, u"1.5"_s, u"not a number"_s);
    row(de, u"1,234.5"_s, u"not a number"_s);
    // Signs, blanks, leading zeros.
    row(en, u"+5"_s, u"+5."_s);
    row(en, u"-0"_s, u"-0."_s);
    row(en, u"\u22123"_s, u"-3."_s);
    row(en, u" 5 "_s, u"+5."_s);
    row(en, u"- 5"_s, u"not a number"_s);
    row(en, u"--5"_s, u"not a number"_s);
    row(en, u"0004006381333931"_s, u"+0004006381333931."_s);
    row(de, u"-0,50"_s, u"-0.50"_s);
    // Separator without digits on one side.
    row(en, u".5"_s, u"+.5"_s);
    row(en, u"5."_s, u"+5."_s);
    row(en, u"."_s, u"not a number"_s);
    row(de, u",5"_s, u"+.5"_s);
    // Exponents.
    row(en, u"1e5"_s, u"+1. e5"_s);
    row(en, u"2.5E-3"_s, u"+2.5 e-3"_s);
    row(de, u"2,5e+3"_s, u"+2.5 e3"_s);
    row(en, u"1e"_s, u"not a number"_s);
    row(en, u"e5"_s, u"not a number"_s);
    row(en, u"1e99999999999999999999"_s, u"+1. e1000000000"_s);
    // Not numbers at all.
    row(en, u""_s, u"not a number"_s);
    row(en, u"   "_s, u"not a number"_s);
    row(en, u"-"_s, u"not a number"_s);
    row(en, u"abc"_s, u"not a number"_s);
    row(en, u"12a"_s, u"not a number"_s);
    row(en, u"0x1A"_s, u"not a number"_s);
    // Any length: the digits are not squeezed into a machine number.
    const QString longDigits = u"1234567890"_s.repeated(10);
    row(en, longDigits, u"+"_s + longDigits + u'.');
    // Digits of other scripts count only where they are the locale's own.
    row(u"ar_EG"_s, u"\u0661\u0662\u0663"_s, u"+123."_s);
    row(en, u"\u0661\u0662\u0663"_s, u"not a number"_s);
    // A no-break space groups, and so does a plain space where it does.
    row(u"fr_FR"_s, u"1\u202f234,5"_s, u"+1234.5 grouped"_s);
    row(u"fr_FR"_s, u"1 234,5"_s, u"+1234.5 grouped"_s);
    row(en, u"1 234"_s, u"not a number"_s);
  }

  void read()
  {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, parts);
    QCOMPARE(Describe(TRegionalNumber::Read(text, QLocale(locale))), parts);
  }

  void takesNoGroupsWhereTheLocaleRejectsThem()
  {
    QLocale noGroups(u"en_US"_s);
    noGroups.setNumberOptions(QLocale::RejectGroupSeparator);
    QCOMPARE(Describe(TRegionalNumber::Read(u"1,234"_s, noGroups)), u"not a number"_s);
    QCOMPARE(Describe(TRegionalNumber::Read(u"1234"_s, noGroups)), u"+1234."_s);
  }

  void asciiFormIsWhatTheFixedPointParserReads()
  {
    const QLocale de(u"de_DE"_s);
    QCOMPARE(TRegionalNumber::Read(u"-001.234,50e-2"_s, de)->ToAscii(), std::string("-001234.50e-2"));
    QCOMPARE(TRegionalNumber::Read(u",5"_s, de)->ToAscii(), std::string(".5"));
  }
};

QTEST_GUILESS_MAIN(TRegionalNumberTest)
#include "tst_regionalnumber.moc"
