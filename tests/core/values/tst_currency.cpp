#include "values/currency.h"
#include "values/earithmeticerror.h"
#include "values/econverterror.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

QByteArray Json(TCurrency value)
{
  return QByteArray::fromStdString(value.ToJsonText());
}

}  // namespace

class TCurrencyTest : public QObject
{
  Q_OBJECT

private slots:
  void jsonNumberIsReadExactly_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("scaled");

    QTest::newRow("trailing zero") << QByteArray("12.50") << qint64(125000);
    QTest::newRow("exponent") << QByteArray("1.0E+2") << qint64(1000000);
    QTest::newRow("small exponent") << QByteArray("25e-1") << qint64(25000);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("minus zero") << QByteArray("-0.0") << qint64(0);
    QTest::newRow("negative") << QByteArray("-3.25") << qint64(-32500);
    QTest::newRow("four decimals") << QByteArray("0.0001") << qint64(1);
    // Beyond fifteen significant digits a double would no longer be exact.
    QTest::newRow("many digits") << QByteArray("92233720368547.7581") << qint64(922337203685477581);
    QTest::newRow("maximum") << QByteArray("922337203685477.5807") << std::numeric_limits<qint64>::max();
    QTest::newRow("minimum") << QByteArray("-922337203685477.5808") << std::numeric_limits<qint64>::min();
    QTest::newRow("zero with huge exponent") << QByteArray("0e999999999999") << qint64(0);
    QTest::newRow("tiny") << QByteArray("1e-999999999999") << qint64(0);
    // More than four decimals: nearest, ties to the even neighbour.
    QTest::newRow("tie down to even") << QByteArray("0.00005") << qint64(0);
    QTest::newRow("tie up to even") << QByteArray("0.00015") << qint64(2);
    QTest::newRow("tie 0.00025") << QByteArray("0.00025") << qint64(2);
    QTest::newRow("just above tie") << QByteArray("0.000250000000000001") << qint64(3);
    QTest::newRow("below half") << QByteArray("0.33333") << qint64(3333);
    QTest::newRow("above half") << QByteArray("0.66666") << qint64(6667);
    QTest::newRow("negative tie") << QByteArray("-0.00015") << qint64(-2);
    QTest::newRow("rounds into maximum") << QByteArray("922337203685477.58069") << std::numeric_limits<qint64>::max();
    QTest::newRow("long mantissa") << QByteArray("123456789012345678901234567890e-20") << qint64(12345678901235);
  }

  void jsonNumberIsReadExactly()
  {
    QFETCH(QByteArray, text);
    QFETCH(qint64, scaled);
    QCOMPARE(TCurrency::FromJsonNumber(text.toStdString()).Scaled(), scaled);
  }

  void badOrOutOfRangeTextRaisesConvertError_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray("") << QStringLiteral("'' is not a valid number");
    QTest::newRow("letters") << QByteArray("abc") << QStringLiteral("'abc' is not a valid number");
    QTest::newRow("two points") << QByteArray("1.2.3") << QStringLiteral("'1.2.3' is not a valid number");
    QTest::newRow("bare exponent") << QByteArray("1e") << QStringLiteral("'1e' is not a valid number");
    QTest::newRow("sign only") << QByteArray("-") << QStringLiteral("'-' is not a valid number");
    QTest::newRow("one above maximum") << QByteArray("922337203685477.5808")
                                       << QStringLiteral("'922337203685477.5808' is out of range for a currency value");
    QTest::newRow("rounds above maximum")
      << QByteArray("922337203685477.58075")
      << QStringLiteral("'922337203685477.58075' is out of range for a currency value");
    QTest::newRow("one below minimum") << QByteArray("-922337203685477.5809")
                                       << QStringLiteral(
                                            "'-922337203685477.5809' is out of range for a currency value");
    QTest::newRow("1e15") << QByteArray("1e15") << QStringLiteral("'1e15' is out of range for a currency value");
    QTest::newRow("huge exponent") << QByteArray("1e999999999999")
                                   << QStringLiteral("'1e999999999999' is out of range for a currency value");
    QTest::newRow("many digits") << QByteArray("123456789012345678901234567890")
                                 << QStringLiteral(
                                      "'123456789012345678901234567890' is out of range for a currency value");
  }

  void badOrOutOfRangeTextRaisesConvertError()
  {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
      TCurrency::FromJsonNumber(text.toStdString());
      QFAIL("no error raised");
    } catch (const EConvertError &e) {
      QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // Typed text gives the same verdict.
    QVERIFY(!TCurrency::TryFromText(QString::fromLatin1(text), QLocale::c()).has_value());
  }

  void typedTextFollowsTheLocale_data()
  {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("scaled");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);

    QTest::newRow("en plain") << english << QStringLiteral("12.5") << true << qint64(125000);
    QTest::newRow("en grouped") << english << QStringLiteral("1,234.5") << true << qint64(12345000);
    QTest::newRow("en two groups") << english << QStringLiteral("1,234,567") << true << qint64(12345670000);
    QTest::newRow("en spaces around") << english << QStringLiteral("  7 ") << true << qint64(70000);
    QTest::newRow("en negative") << english << QStringLiteral("-0.5") << true << qint64(-5000);
    QTest::newRow("en leading point") << english << QStringLiteral(".5") << true << qint64(5000);
    QTest::newRow("en exponent") << english << QStringLiteral("1.5E3") << true << qint64(15000000);
    QTest::newRow("en tie rounds to even") << english << QStringLiteral("2.00005") << true << qint64(20000);
    QTest::newRow("en comma is not a decimal") << english << QStringLiteral("1,5") << false << qint64(0);
    QTest::newRow("en short group") << english << QStringLiteral("1,23.5") << false << qint64(0);
    QTest::newRow("en empty") << english << QString() << false << qint64(0);
    QTest::newRow("en blank") << english << QStringLiteral("   ") << false << qint64(0);
    QTest::newRow("en trailing junk") << english << QStringLiteral("12abc") << false << qint64(0);
    QTest::newRow("de decimal comma") << german << QStringLiteral("12,5") << true << qint64(125000);
    QTest::newRow("de grouped") << german << QStringLiteral("1.234,5") << true << qint64(12345000);
    QTest::newRow("de point is a group") << german << QStringLiteral("1.500") << true << qint64(15000000);
    QTest::newRow("de point misplaced") << german << QStringLiteral("1.5") << false << qint64(0);
    QTest::newRow("de tie") << german << QStringLiteral("1234,56785") << true << qint64(12345678);
    QTest::newRow("fr space group") << french << QStringLiteral("1 234,5") << true << qint64(12345000);
    QTest::newRow("fr locale group") << french
                                     << (QStringLiteral("1") + french.groupSeparator() + QStringLiteral("234,5"))
                                     << true << qint64(12345000);
  }

  void typedTextFollowsTheLocale()
  {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, scaled);
    const std::optional<TCurrency> value = TCurrency::TryFromText(text, locale);
    QCOMPARE(value.has_value(), valid);
    if (valid) {
      QCOMPARE(value->Scaled(), scaled);
      QCOMPARE(TCurrency::FromText(text, locale).Scaled(), scaled);
    } else {
      QVERIFY_THROWS_EXCEPTION(EConvertError, TCurrency::FromText(text, locale));
    }
  }

  void convertErrorNamesTheTypedText()
  {
    try {
      TCurrency::FromText(QStringLiteral("12x"), QLocale::c());
      QFAIL("no error raised");
    } catch (const EConvertError &e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'12x' is not a valid number"));
    }
  }

  void printsShortestText_data()
  {
    QTest::addColumn<qint64>("scaled");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");

    QTest::newRow("fraction") << qint64(125000) << QByteArray("12.5") << QStringLiteral("12.5")
                              << QStringLiteral("12,5");
    QTest::newRow("zero") << qint64(0) << QByteArray("0") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("whole") << qint64(30000) << QByteArray("3") << QStringLiteral("3") << QStringLiteral("3");
    QTest::newRow("negative") << qint64(-32500) << QByteArray("-3.25") << QStringLiteral("-3.25")
                              << QStringLiteral("-3,25");
    QTest::newRow("smallest") << qint64(-1) << QByteArray("-0.0001") << QStringLiteral("-0.0001")
                              << QStringLiteral("-0,0001");
    QTest::newRow("no grouping") << qint64(12345670000) << QByteArray("1234567") << QStringLiteral("1234567")
                                 << QStringLiteral("1234567");
    QTest::newRow("maximum") << std::numeric_limits<qint64>::max() << QByteArray("922337203685477.5807")
                             << QStringLiteral("922337203685477.5807") << QStringLiteral("922337203685477,5807");
    QTest::newRow("minimum") << std::numeric_limits<qint64>::min() << QByteArray("-922337203685477.5808")
                             << QStringLiteral("-922337203685477.5808") << QStringLiteral("-922337203685477,5808");
  }

  void printsShortestText()
  {
    QFETCH(qint64, scaled);
    QFETCH(QByteArray, json);
    QFETCH(QString, english);
    QFETCH(QString, german);
    const TCurrency value = TCurrency::FromScaled(scaled);
    QCOMPARE(Json(value), json);
    QCOMPARE(value.ToString(QLocale(QLocale::English, QLocale::UnitedStates)), english);
    QCOMPARE(value.ToString(QLocale(QLocale::German, QLocale::Germany)), german);
    // What is printed reads back to the same value.
    QCOMPARE(TCurrency::FromJsonNumber(json.toStdString()), value);
    QCOMPARE(TCurrency::FromText(german, QLocale(QLocale::German, QLocale::Germany)), value);
  }

  void currencyStringUsesTheExactValue_data()
  {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("scaled");
    QTest::addColumn<double>("same");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const QLocale &locale : {english, german, japanese}) {
      const QByteArray name = locale.name().toLatin1();
      QTest::newRow((name + " 12.5").constData()) << locale << qint64(125000) << 12.5;
      QTest::newRow((name + " negative").constData()) << locale << qint64(-32500) << -3.25;
      QTest::newRow((name + " zero").constData()) << locale << qint64(0) << 0.0;
      QTest::newRow((name + " thousands").constData()) << locale << qint64(12345678900) << 1234567.89;
    }
  }

  void currencyStringUsesTheExactValue()
  {
    QFETCH(QLocale, locale);
    QFETCH(qint64, scaled);
    QFETCH(double, same);
    // For values a double holds exactly the locale's own rendering is the
    // reference.
    QCOMPARE(TCurrency::FromScaled(scaled).ToCurrencyString(locale), locale.toCurrencyString(same));
  }

  void currencyStringOfLargeValuesIsExact()
  {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 922337203685477.58 is not a double; the nearest one prints ".50".
    QCOMPARE(TCurrency::FromScaled(std::numeric_limits<qint64>::max()).ToCurrencyString(english),
             QStringLiteral("$922,337,203,685,477.58"));
    // Half a cent rounds away from zero.
    QCOMPARE(TCurrency::FromScaled(125).ToCurrencyString(english), QStringLiteral("$0.01"));
    QCOMPARE(TCurrency::FromScaled(-125).ToCurrencyString(english), english.toCurrencyString(-0.01));
    QCOMPARE(TCurrency::FromScaled(-49).ToCurrencyString(english), english.toCurrencyString(0.0));
  }

  void multiplicationRoundsTiesToEven_data()
  {
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("product");

    QTest::newRow("exact") << qint64(15000) << qint64(15000) << qint64(22500);
    QTest::newRow("units") << qint64(100000) << qint64(120000) << qint64(1200000);
    QTest::newRow("tie to zero") << qint64(1) << qint64(5000) << qint64(0);
    QTest::newRow("tie up to even") << qint64(3) << qint64(5000) << qint64(2);
    QTest::newRow("negative tie") << qint64(-3) << qint64(5000) << qint64(-2);
    QTest::newRow("above tie") << qint64(1) << qint64(5001) << qint64(1);
    QTest::newRow("two negatives") << qint64(-25000) << qint64(-40000) << qint64(100000);
    // The intermediate product needs more than 64 bits.
    QTest::newRow("wide intermediate") << qint64(922337203685477) << qint64(100000) << qint64(9223372036854770);
  }

  void multiplicationRoundsTiesToEven()
  {
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, product);
    QCOMPARE((TCurrency::FromScaled(a) * TCurrency::FromScaled(b)).Scaled(), product);
    QCOMPARE((TCurrency::FromScaled(b) * TCurrency::FromScaled(a)).Scaled(), product);
  }

  void divisionFollowsTheLineQuantityRule_data()
  {
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("quotient");

    // Units into packs of 12.
    QTest::newRow("6 / 12") << qint64(60000) << qint64(120000) << qint64(5000);
    QTest::newRow("24 / 12") << qint64(240000) << qint64(120000) << qint64(20000);
    QTest::newRow("36 / 12") << qint64(360000) << qint64(120000) << qint64(30000);
    QTest::newRow("1 / 12") << qint64(10000) << qint64(120000) << qint64(833);
    QTest::newRow("negative") << qint64(-10000) << qint64(120000) << qint64(-833);
    QTest::newRow("2 / 3") << qint64(20000) << qint64(30000) << qint64(6667);
    QTest::newRow("tie to even down") << qint64(1) << qint64(20000) << qint64(0);
    QTest::newRow("tie to even up") << qint64(3) << qint64(20000) << qint64(2);
    QTest::newRow("tie 2.5") << qint64(5) << qint64(20000) << qint64(2);
  }

  void divisionFollowsTheLineQuantityRule()
  {
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, quotient);
    QCOMPARE(TCurrency::Divide(TCurrency::FromScaled(a), TCurrency::FromScaled(b)).Scaled(), quotient);
  }

  void arithmeticNeverWraps()
  {
    const TCurrency max = TCurrency::FromScaled(std::numeric_limits<qint64>::max());
    const TCurrency min = TCurrency::FromScaled(std::numeric_limits<qint64>::min());
    const TCurrency tick = TCurrency::FromScaled(1);
    QCOMPARE((TCurrency::FromScaled(125000) + TCurrency::FromScaled(-32500)).Scaled(), qint64(92500));
    QCOMPARE((TCurrency::FromScaled(125000) - TCurrency::FromScaled(-32500)).Scaled(), qint64(157500));
    QCOMPARE((max - tick + tick), max);
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, max + tick);
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, min - tick);
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, -min);
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, max * TCurrency::FromInt(2));
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, TCurrency::FromInt(std::numeric_limits<qint64>::max() / 1000));
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, TCurrency::Divide(tick, TCurrency()));
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, TCurrency::Divide(max, tick));
    TCurrency sum = max;
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, sum += tick);
    QCOMPARE(sum, max);
  }

  void fromDoubleRoundsAndChecksRange()
  {
    QCOMPARE(TCurrency::FromDouble(2.5).Scaled(), qint64(25000));
    QCOMPARE(TCurrency::FromDouble(-0.08333333).Scaled(), qint64(-833));
    QVERIFY_THROWS_EXCEPTION(EConvertError, TCurrency::FromDouble(1e300));
    QVERIFY_THROWS_EXCEPTION(EConvertError, TCurrency::FromDouble(std::nan("")));
    QVERIFY_THROWS_EXCEPTION(EConvertError, TCurrency::FromDouble(std::numeric_limits<double>::infinity()));
  }

  void truncatesTowardZero()
  {
    QCOMPARE(TCurrency::FromScaled(50129999).Trunc(), qint64(5012));
    QCOMPARE(TCurrency::FromScaled(-50129999).Trunc(), qint64(-5012));
  }
};

QTEST_GUILESS_MAIN(TCurrencyTest)
#include "tst_currency.moc"
