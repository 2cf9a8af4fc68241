#include "scan/gs1aitable.h"
#include "scan/gs1elementstring.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 16);

// "{GS}" stands for the separator 0x1D.
QString Code(const char *text)
{
  return QString::fromUtf8(text).replace(QStringLiteral("{GS}"), QString(QChar(0x1D)));
}

// One derived value of an element as "AI:value": its date (ISO) for dates,
// else its exact decimal text.
QString Detail(const TGs1Result &result, const QString &ai)
{
  const TGs1Element *element = result.Find(ai);
  if (!element)
    return QStringLiteral("missing");
  return ai + u':' + (element->Date ? element->Date->toString(Qt::ISODate) : element->Decimal);
}

}  // namespace

class TestGs1ElementString : public QObject
{
  Q_OBJECT

private slots:
  void read_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("gs1");
    QTest::addColumn<int>("error");
    // Elements in the printed form (GS1), or the plain code's data.
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("detail");  // "AI:value", see Detail()
    QTest::addColumn<QString>("warning");

    const int ok = int(TGs1Error::None);
    // Worked examples: the same label printed, sent raw with separators and
    // with identifiers.
    QTest::newRow("printed GTIN, expiry, lot")
      << "(01)05012345678900(17)270331(10)AB-12" << kToday << true << ok << "(01)05012345678900(17)270331(10)AB-12"
      << "5012345678900"
      << ""
      << "17:2027-03-31"
      << "";
    QTest::newRow("GS1-128 raw, lot ends at GS") << Code("]C10205012345678900"
                                                         "10AB-12{GS}3724")
                                                 << kToday << true << ok << "(02)05012345678900(10)AB-12(37)24"
                                                 << "5012345678900"
                                                 << "24"
                                                 << "37:24"
                                                 << "";
    QTest::newRow("GS after a fixed length and at the end")
      << Code("]C10195012345678903{GS}10L1{GS}") << kToday << true << ok << "(01)95012345678903(10)L1"
      << "95012345678903"
      << ""
      << "01:"
      << "";
    QTest::newRow("DataMatrix in capitals, day 00 is month end")
      << "]D20109506000134352172703002112345" << kToday << true << ok << "(01)09506000134352(17)270300(21)12345"
      << "9506000134352"
      << ""
      << "17:2027-03-31"
      << "";
    QTest::newRow("DataMatrix as sent") << "]d20109506000134352" << kToday << true << ok << "(01)09506000134352"
                                        << "9506000134352"
                                        << ""
                                        << "01:"
                                        << "";
    QTest::newRow("QR, net weight three decimals")
      << "]Q301950123456789033103000123" << kToday << true << ok << "(01)95012345678903(3103)000123"
      << "95012345678903"
      << ""
      << "3103:0.123"
      << "";
    QTest::newRow("DataBar arriving as ]E0")
      << "]E0010501234567890015270228" << kToday << true << ok << "(01)05012345678900(15)270228"
      << "5012345678900"
      << ""
      << "15:2027-02-28"
      << "";
    QTest::newRow("no identifier, leading GS")
      << Code("{GS}010501234567890010LOT{GS}3024") << kToday << true << ok << "(01)05012345678900(10)LOT(30)24"
      << "5012345678900"
      << "24"
      << "30:24"
      << "";
    QTest::newRow("case label: SSCC, contents, count")
      << Code("]C1001061414112345678970214006381333938{GS}3700000024") << kToday << true << ok
      << "(00)106141411234567897(02)14006381333938(37)00000024"
      << "14006381333938"
      << "24"
      << "37:24"
      << "";
    QTest::newRow("count 37 before 30") << "(02)05012345678900(30)99(37)6" << kToday << true << ok
                                        << "(02)05012345678900(30)99(37)6"
                                        << "5012345678900"
                                        << "6"
                                        << "30:99"
                                        << "";
    QTest::newRow("case GTIN keeps 14 digits")
      << "(01)15012345678907(30)12" << kToday << true << ok << "(01)15012345678907(30)12"
      << "15012345678907"
      << "12"
      << "30:12"
      << "";
    QTest::newRow("price two decimals") << "(01)05012345678900(3102)001250(3922)1250" << kToday << true << ok
                                        << "(01)05012345678900(3102)001250(3922)1250"
                                        << "5012345678900"
                                        << ""
                                        << "3922:12.50"
                                        << "";
    QTest::newRow("price with currency") << "(01)05012345678900(30)2(3932)978099" << kToday << true << ok
                                         << "(01)05012345678900(30)2(3932)978099"
                                         << "5012345678900"
                                         << "2"
                                         << "3932:0.99"
                                         << "";
    QTest::newRow("net weight kg") << "(01)05012345678900(3102)001250" << kToday << true << ok
                                   << "(01)05012345678900(3102)001250"
                                   << "5012345678900"
                                   << ""
                                   << "3102:12.50"
                                   << "";
    QTest::newRow("bracket inside a printed lot")
      << "(01)05012345678900(10)A(B)(17)270331" << kToday << true << ok << "(01)05012345678900(10)A(B)(17)270331"
      << "5012345678900"
      << ""
      << "10:"
      << "";
    QTest::newRow("leap day from day 00")
      << "(01)05012345678900(17)280200" << kToday << true << ok << "(01)05012345678900(17)280200"
      << "5012345678900"
      << ""
      << "17:2028-02-29"
      << "";
    // Sliding window: up to 50 years ahead is this century, 51 ahead the
    // last one; 50 behind the next.
    QTest::newRow("50 years ahead") << "(01)05012345678900(11)761231" << kToday << true << ok
                                    << "(01)05012345678900(11)761231"
                                    << "5012345678900"
                                    << ""
                                    << "11:2076-12-31"
                                    << "";
    QTest::newRow("51 years ahead is last century")
      << "(01)05012345678900(11)770101" << kToday << true << ok << "(01)05012345678900(11)770101"
      << "5012345678900"
      << ""
      << "11:1977-01-01"
      << "";
    QTest::newRow("50 years behind is next century")
      << "(01)05012345678900(17)300101" << QDate(2080, 6, 1) << true << ok << "(01)05012345678900(17)300101"
      << "5012345678900"
      << ""
      << "17:2130-01-01"
      << "";
    QTest::newRow("49 years behind") << "(01)05012345678900(17)310101" << QDate(2080, 6, 1) << true << ok
                                     << "(01)05012345678900(17)310101"
                                     << "5012345678900"
                                     << ""
                                     << "17:2031-01-01"
                                     << "";

    // Plain codes: any identifier dropped, the code as it stands.
    QTest::newRow("EAN-13 with ]E0") << "]E05012345678900" << kToday << false << ok << "5012345678900"
                                     << "5012345678900"
                                     << ""
                                     << "missing"
                                     << "";
    QTest::newRow("EAN-8") << "]E496385074" << kToday << false << ok << "96385074"
                           << "96385074"
                           << ""
                           << "missing"
                           << "";
    QTest::newRow("Code 128") << "]C0AB-123 X" << kToday << false << ok << "AB-123 X"
                              << "AB-123 X"
                              << ""
                              << "missing"
                              << "";
    QTest::newRow("Code 39") << "]A0CODE39" << kToday << false << ok << "CODE39"
                             << "CODE39"
                             << ""
                             << "missing"
                             << "";
    QTest::newRow("no identifier") << "05012345678900" << kToday << false << ok << "05012345678900"
                                   << "05012345678900"
                                   << ""
                                   << "missing"
                                   << "";
    QTest::newRow("brackets but no AI") << "(AB)12" << kToday << false << ok << "(AB)12"
                                        << "(AB)12"
                                        << ""
                                        << "missing"
                                        << "";

    // Warnings instead of a request.
    QTest::newRow("pallet label alone") << "]C100106141411234567897" << kToday << true << ok << "(00)106141411234567897"
                                        << ""
                                        << ""
                                        << "00:"
                                        << "Pallet Label 106141411234567897, Scan A Product";
    QTest::newRow("no product number") << "(400)PO-1" << kToday << true << ok << "(400)PO-1"
                                       << ""
                                       << ""
                                       << "400:"
                                       << "No Product Number (01) Or (02) In This GS1 Code, Scan A Product";
    QTest::newRow("check digit") << "(01)05012345678901" << kToday << true << int(TGs1Error::CheckDigit) << ""
                                 << ""
                                 << ""
                                 << "missing"
                                 << "Invalid GS1 Code: Wrong Check Digit In (01)";
    QTest::newRow("SSCC check digit") << "]C1001061414112345678900205012345678900" << kToday << true
                                      << int(TGs1Error::CheckDigit) << ""
                                      << ""
                                      << ""
                                      << "missing"
                                      << "Invalid GS1 Code: Wrong Check Digit In (00)";
    QTest::newRow("unknown AI raw") << "]C1010501234567890014123456" << kToday << true << int(TGs1Error::UnknownAI)
                                    << ""
                                    << ""
                                    << ""
                                    << "missing"
                                    << "Invalid GS1 Code: Unknown AI (14…)";
    QTest::newRow("unknown AI printed") << "(01)05012345678900(3106)000123" << kToday << true
                                        << int(TGs1Error::UnknownAI) << ""
                                        << ""
                                        << ""
                                        << "missing"
                                        << "Invalid GS1 Code: Unknown AI (3106)";
    QTest::newRow("fixed length cut short") << "]C1010501234567" << kToday << true << int(TGs1Error::CutShort) << ""
                                            << ""
                                            << ""
                                            << "missing"
                                            << "Invalid GS1 Code: (01) Is Cut Short";
    QTest::newRow("fixed length cut by GS")
      << Code("]C1010501234567{GS}10AB") << kToday << true << int(TGs1Error::CutShort) << ""
      << ""
      << ""
      << "missing"
      << "Invalid GS1 Code: (01) Is Cut Short";
    QTest::newRow("printed date cut short")
      << "(01)05012345678900(17)2703" << kToday << true << int(TGs1Error::CutShort) << ""
      << ""
      << ""
      << "missing"
      << "Invalid GS1 Code: (17) Is Cut Short";
    QTest::newRow("empty value") << Code("]C110{GS}0105012345678900") << kToday << true << int(TGs1Error::CutShort)
                                 << ""
                                 << ""
                                 << ""
                                 << "missing"
                                 << "Invalid GS1 Code: (10) Is Cut Short";
    QTest::newRow("lot too long, separator missing")
      << "]C1010501234567890010ABCDEFGHIJ0123456789X" << kToday << true << int(TGs1Error::TooLong) << ""
      << ""
      << ""
      << "missing"
      << "Invalid GS1 Code: (10) Is Too Long";
    QTest::newRow("printed fixed length too long") << "(17)2703310" << kToday << true << int(TGs1Error::TooLong) << ""
                                                   << ""
                                                   << ""
                                                   << "missing"
                                                   << "Invalid GS1 Code: (17) Is Too Long";
    QTest::newRow("letter in a GTIN") << "(01)0501234567890A" << kToday << true << int(TGs1Error::WrongKind) << ""
                                      << ""
                                      << ""
                                      << "missing"
                                      << "Invalid GS1 Code: (01) Must Be Digits";
    QTest::newRow("letter in a count") << "(02)05012345678900(37)2A" << kToday << true << int(TGs1Error::WrongKind)
                                       << ""
                                       << ""
                                       << ""
                                       << "missing"
                                       << "Invalid GS1 Code: (37) Must Be Digits";
    QTest::newRow("blank in a lot") << "(01)05012345678900(10)AB CD" << kToday << true << int(TGs1Error::WrongKind)
                                    << ""
                                    << ""
                                    << ""
                                    << "missing"
                                    << "Invalid GS1 Code: (10) Holds A Character Not Allowed";
    QTest::newRow("no leap day") << "(01)05012345678900(17)270229" << kToday << true << int(TGs1Error::WrongKind) << ""
                                 << ""
                                 << ""
                                 << "missing"
                                 << "Invalid GS1 Code: (17) Is Not A Date";
    QTest::newRow("month 13") << "(01)05012345678900(15)271301" << kToday << true << int(TGs1Error::WrongKind) << ""
                              << ""
                              << ""
                              << "missing"
                              << "Invalid GS1 Code: (15) Is Not A Date";
    QTest::newRow("identifier only") << "]C1" << kToday << true << int(TGs1Error::NoData) << ""
                                     << ""
                                     << ""
                                     << "missing"
                                     << "Invalid GS1 Code: No Data";
    QTest::newRow("]E0 with a wrong EAN check digit is DataBar")
      << "]E05012345678901" << kToday << true << int(TGs1Error::UnknownAI) << ""
      << ""
      << ""
      << "missing"
      << "Invalid GS1 Code: Unknown AI (50…)";
  }

  void read()
  {
    QFETCH(QString, code);
    QFETCH(QDate, today);
    QFETCH(bool, gs1);
    QFETCH(int, error);
    QFETCH(QString, fields);
    QFETCH(QString, product);
    QFETCH(QString, count);
    QFETCH(QString, detail);
    QFETCH(QString, warning);

    const TGs1Result result = TGs1ElementString::Read(code, today);
    QCOMPARE(result.Received, code);
    QCOMPARE(result.IsGs1, gs1);
    QCOMPARE(int(result.Error), error);
    QCOMPARE(gs1 ? result.Bracketed() : result.Data, fields);
    QCOMPARE(result.ProductCode(), product);
    QCOMPARE(result.Count(), count);
    QCOMPARE(Detail(result, detail.section(u':', 0, 0)), detail);
    QCOMPARE(result.Warning(), warning);
  }

  // Every AI family of the table: a value that reads and values that break
  // its length, characters, check digit or content rule. Codes in the
  // printed form, with what each AI needs beside it; "" = read, with the
  // element's value, date or decimal ("AI:..." as Detail() gives it).
  void aiTable_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("outcome");  // u"AI:detail"_s when read, else the error text

    const QString gtin = QStringLiteral("(01)09506000134352");
    const auto row = [](const char *name, const QString &code, const QString &outcome) {
      QTest::newRow(name) << code << outcome;
    };
    const auto bad = [](const QString &what) { return QStringLiteral("Invalid GS1 Code: ") + what; };

    // Keys with check digits.
    row("03 made-to-order GTIN", u"(03)09506000134352"_s, u"03:"_s);
    row("402 GSIN", u"(402)00614141234567895"_s, u"402:"_s);
    row("402 check digit", u"(402)00614141234567896"_s, bad(u"Wrong Check Digit In (402)"_s));
    row("410 GLN", u"(410)4012345000009"_s, u"410:"_s);
    row("8017 GSRN", u"(8017)106141411234567897"_s, u"8017:"_s);
    row("8017 check digit", u"(8017)106141411234567890"_s, bad(u"Wrong Check Digit In (8017)"_s));
    row("253 GDTI with serial", u"(253)4012345000009Ab-1"_s, u"253:"_s);
    row("253 GDTI check digit", u"(253)4012345000008"_s, bad(u"Wrong Check Digit In (253)"_s));
    row("255 GCN", u"(255)401234500000912"_s, u"255:"_s);
    row("8003 GRAI", u"(8003)04012345000009x1"_s, u"8003:"_s);
    row("8006 ITIP piece 1 of 2", u"(8006)095060001343520102"_s, u"8006:"_s);
    row("8006 piece beyond total", u"(8006)095060001343520302"_s, bad(u"(8006) Names No Piece Of Its Total"_s));
    // Variable lengths and character sets.
    row("10 lower case kept", gtin + u"(10)ab-12/x"_s, u"10:"_s);
    row("10 at 20", gtin + u"(10)ABCDEFGHIJ0123456789"_s, u"10:"_s);
    row("10 over 20", gtin + u"(10)ABCDEFGHIJ0123456789X"_s, bad(u"(10) Is Too Long"_s));
    row("21 character outside set 82", gtin + u"(21)A#1"_s, bad(u"(21) Holds A Character Not Allowed"_s));
    row("235 TPX", gtin + u"(235)1abc"_s, u"235:"_s);
    row("242 digits only", gtin + u"(242)12A"_s, bad(u"(242) Must Be Digits"_s));
    row("20 predefined length", gtin + u"(20)1"_s, bad(u"(20) Is Cut Short"_s));
    row("8010 CPID set 39", u"(8010)AB-1/#9"_s, u"8010:"_s);
    row("8010 lower case outside set 39", u"(8010)ab"_s, bad(u"(8010) Holds A Character Not Allowed"_s));
    row("8011 no leading zero", u"(8010)AB(8011)012"_s, bad(u"(8011) Starts With 0"_s));
    row("8030 DIGSIG set 64", gtin + u"(8030)AbC-_09=="_s, u"8030:"_s);
    row("8030 padding inside", gtin + u"(8030)Ab=C"_s, bad(u"(8030) Holds A Character Not Allowed"_s));
    row("91 up to 90", gtin + u"(91)"_s + QString(90, u'x'), u"91:"_s);
    row("91 over 90", gtin + u"(91)"_s + QString(91, u'x'), bad(u"(91) Is Too Long"_s));
    // Check character pair.
    row("8013 GMN", u"(8013)1987654Ad4X4bL5ttr2310c2K"_s, u"8013:"_s);
    row("8013 check characters", u"(8013)1987654Ad4X4bL5ttr2310c2L"_s, bad(u"Wrong Check Characters In (8013)"_s));
    // Dates and times.
    row("11 day 00", gtin + u"(11)270200"_s, u"11:2027-02-28"_s);
    row("7006 day 00 not allowed", gtin + u"(7006)270200"_s, bad(u"(7006) Is Not A Date"_s));
    row("7003 date and time", gtin + u"(7003)2703311230"_s, u"7003:2027-03-31"_s);
    row("7003 hour 24", gtin + u"(7003)2703312400"_s, bad(u"(7003) Is Not A Time"_s));
    row("7007 date range", gtin + u"(7007)270301270305"_s, u"7007:2027-03-01"_s);
    row("7007 second date cut", gtin + u"(7007)2703012703"_s, bad(u"(7007) Is Not A Date"_s));
    row("7011 date without time", gtin + u"(7011)270301"_s, u"7011:2027-03-01"_s);
    row("7011 time cut", gtin + u"(7011)27030112"_s, bad(u"(7011) Is Not A Time"_s));
    row("8008 hour only", gtin + u"(8008)27033112"_s, u"8008:2027-03-31"_s);
    row("8008 minutes and seconds", gtin + u"(8008)270331123059"_s, u"8008:2027-03-31"_s);
    row("8008 one minute digit", gtin + u"(8008)270331125"_s, bad(u"(8008) Is Not A Time"_s));
    row("8008 second 60", gtin + u"(8008)270331123060"_s, bad(u"(8008) Is Not A Time"_s));
    row("4324 minute 60", u"(00)106141411234567897(4324)2703311260"_s, bad(u"(4324) Is Not A Time"_s));
    row("7250 leap day", gtin + u"(7250)20000229"_s, u"7250:2000-02-29"_s);
    row("7250 no leap day", gtin + u"(7250)19000229"_s, bad(u"(7250) Is Not A Date"_s));
    // Numbers with decimals.
    row("3103 three decimals", gtin + u"(3103)001250"_s, u"3103:1.250"_s);
    row("3370 kg per square metre", gtin + u"(3370)000042"_s, u"3370:42"_s);
    row("3106 is no AI", gtin + u"(3106)001250"_s, bad(u"Unknown AI (3106)"_s));
    row("3940 percent off", gtin + u"(3940)0025"_s, u"3940:25"_s);
    row("3944 is no AI", gtin + u"(3944)0025"_s, bad(u"Unknown AI (3944)"_s));
    row("3951 price per kg", u"(01)99506000134355(3102)001250(3951)001990"_s, u"3951:199.0"_s);
    // Codes of ISO lists.
    row("421 country and postcode", u"(00)106141411234567897(421)276D-80331"_s, u"421:"_s);
    row("421 no such country", u"(00)106141411234567897(421)999D-80331"_s, bad(u"(421) Is Not An ISO Country Code"_s));
    row("423 two countries", gtin + u"(423)276250"_s, u"423:"_s);
    row("423 part of a country", gtin + u"(423)2762"_s, bad(u"(423) Is Not An ISO Country Code"_s));
    row("424 country of processing", gtin + u"(424)380"_s, u"424:"_s);
    row("3932 no such currency", u"(01)99506000134355(30)1(3932)000099"_s,
        bad(u"(3932) Is Not An ISO Currency Code"_s));
    row("4307 alpha-2", u"(00)106141411234567897(4307)DE"_s, u"4307:"_s);
    row("4307 lower case", u"(00)106141411234567897(4307)de"_s, bad(u"(4307) Is Not An ISO Country Code"_s));
    row("8007 IBAN", gtin + u"(8007)GB82WEST12345698765432"_s, u"8007:"_s);
    row("8007 IBAN check", gtin + u"(8007)GB82WEST12345698765433"_s, bad(u"(8007) Is Not An IBAN"_s));
    // Other content rules.
    row("4309 place on earth", u"(00)106141411234567897(4309)02790858483015297971"_s, u"4309:"_s);
    row("4309 latitude beyond the pole", u"(00)106141411234567897(4309)18000000013015297971"_s,
        bad(u"(4309) Is Not A Latitude And Longitude"_s));
    row("4321 yes", u"(00)106141411234567897(4321)1"_s, u"4321:"_s);
    row("4321 neither 0 nor 1", u"(00)106141411234567897(4321)2"_s, bad(u"(4321) Must Be 0 Or 1"_s));
    row("4330 below zero", gtin + u"(4330)000450-"_s, u"4330:"_s);
    row("4330 plus sign", gtin + u"(4330)000450+"_s, bad(u"(4330) Holds A Character Not Allowed"_s));
    row("7252 sex code", gtin + u"(7252)3"_s, bad(u"(7252) Is Not A Sex Code"_s));
    row("7258 birth sequence", gtin + u"(7258)1/2"_s, u"7258:"_s);
    row("7258 without slash", gtin + u"(7258)1-2"_s, bad(u"(7258) Holds A Character Not Allowed"_s));
    // AIs the reader did not know before, on real labels.
    row("714 pharmacy pack", gtin + u"(17)270331(10)L1(714)5440987"_s, u"714:"_s);
    row("7240 protocol", gtin + u"(7240)ABC-1"_s, u"7240:"_s);
    row("703s processor", gtin + u"(7031)276DE-EV-1"_s, u"7031:"_s);
    row("7040 UIC with extension", gtin + u"(7040)1A2B"_s, u"7040:"_s);
    row("4300 ship to", u"(00)106141411234567897(4300)Tarnwick Ltd"_s, bad(u"(4300) Holds A Character Not Allowed"_s));
    row("4300 ship to, encoded", u"(00)106141411234567897(4300)Tarnwick%20Ltd"_s, u"4300:"_s);
    row("254 GLN extension", u"(414)4012345000009(254)a-12"_s, u"254:"_s);
    row("14 is no AI", gtin + u"(14)1"_s, bad(u"Unknown AI (14)"_s));
  }

  void aiTable()
  {
    QFETCH(QString, code);
    QFETCH(QString, outcome);

    const TGs1Result result = TGs1ElementString::Read(code, kToday);
    if (outcome.startsWith(u"Invalid")) {
      QCOMPARE(result.ErrorText, outcome);
      QVERIFY(result.Elements.empty());
      QVERIFY(result.ProductCode().isEmpty());
      return;
    }
    QCOMPARE(result.ErrorText, QString());
    QCOMPARE(Detail(result, outcome.section(u':', 0, 0)), outcome);
    // The value exactly as it stood, lower case included.
    QVERIFY(result.Bracketed() == code);
    QVERIFY(!result.Find(outcome.section(u':', 0, 0))->Title.isEmpty());
  }

  // Every AI of the table reads a value of its longest length in the raw
  // form and back through Raw(): the separators follow the predefined
  // lengths.
  void everyAiKnown()
  {
    const QStringList all = TGs1AiTable::All();
    QVERIFY(all.contains(u"3955"_s) && all.contains(u"8014"_s) && all.contains(u"7041"_s) && all.contains(u"99"_s));
    QVERIFY(!all.contains(u"3106"_s) && !all.contains(u"23"_s) && !all.contains(u"4334"_s));
    for (const QString &ai : all) {
      const TGs1Ai *definition = TGs1AiTable::Find(ai);
      QVERIFY2(definition && !definition->Title.isEmpty() && definition->MinLength <= definition->MaxLength,
               qPrintable(ai));
      QCOMPARE(TGs1AiTable::Match(ai + u"123"_s), definition);
    }
  }

  // Repeats, AIs that exclude each other, AIs that need another.
  void together_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("outcome");  // the elements read, or the error

    const QString own = QStringLiteral(", Scan The Item's Own Barcode");
    const auto bad = [&](const QString &what) { return QStringLiteral("Invalid GS1 Code: ") + what + own; };
    QTest::newRow("equal repeat kept once")
      << Code("]C10109506000134352{GS}10A{GS}0109506000134352") << u"(01)09506000134352(10)A"_s;
    QTest::newRow("two GTINs") << u"(01)09506000134352(01)05012345678900"_s << bad(u"(01) And (01) Differ"_s);
    QTest::newRow("two counts") << Code("]C10209506000134352{GS}3724{GS}3712") << bad(u"(37) And (37) Differ"_s);
    QTest::newRow("two prices") << u"(01)99506000134355(3102)001250(3922)1250(3932)978099"_s
                                << bad(u"(3922) And (3932) Exclude Each Other"_s);
    QTest::newRow("price twice, other decimals")
      << u"(01)99506000134355(30)2(3922)1250(3921)12500"_s << bad(u"(3922) And (3921) Exclude Each Other"_s);
    QTest::newRow("net weight twice") << u"(01)99506000134355(3102)001250(3103)012500"_s
                                      << bad(u"(3102) And (3103) Exclude Each Other"_s);
    QTest::newRow("GTIN with count of contents")
      << u"(01)09506000134352(37)24"_s << bad(u"(01) And (37) Exclude Each Other"_s);
    QTest::newRow("GTIN with contents") << u"(01)09506000134352(02)05012345678900(37)2"_s
                                        << bad(u"(01) And (02) Exclude Each Other"_s);
    QTest::newRow("two postcodes") << u"(00)106141411234567897(420)80331(421)276D-80331"_s
                                   << bad(u"(420) And (421) Exclude Each Other"_s);
    QTest::newRow("origin and full process")
      << u"(01)09506000134352(422)276(426)250"_s << bad(u"(422) And (426) Exclude Each Other"_s);
    QTest::newRow("price per unit and price")
      << u"(01)99506000134355(3102)001250(3922)1250(3952)001990"_s << bad(u"(3922) And (3952) Exclude Each Other"_s);
    QTest::newRow("contents without count")
      << u"(00)106141411234567897(02)05012345678900"_s << bad(u"(02) Needs (37)"_s);
    QTest::newRow("count without contents") << u"(00)106141411234567897(37)24"_s << bad(u"(37) Needs (02) Or (8026)"_s);
    QTest::newRow("weight without GTIN") << u"(3103)001250"_s << bad(u"(3103) Needs (01) Or (02)"_s);
    QTest::newRow("price without measure")
      << u"(01)99506000134355(3922)1250"_s << bad(u"(3922) Needs (30), (31nn), (32nn), (35nn) Or (36nn)"_s);
    QTest::newRow("price without its GTIN")
      << u"(00)106141411234567897(02)05012345678900(37)2(3102)001250(3922)1250"_s << bad(u"(3922) Needs (01)"_s);
    QTest::newRow("lot alone") << u"(10)ABC"_s << bad(u"(10) Needs (01), (02), (03), (8006) Or (8026)"_s);
    QTest::newRow("serial of contents") << u"(02)05012345678900(37)2(21)S1"_s
                                        << bad(u"(21) Needs (01), (03) Or (8006)"_s);
    QTest::newRow("secondary serial without serial") << u"(01)09506000134352(250)X"_s << bad(u"(250) Needs (21)"_s);
    QTest::newRow("GLN extension without GLN") << u"(01)09506000134352(254)X"_s << bad(u"(254) Needs (414)"_s);
    QTest::newRow("ship-to data without SSCC") << u"(01)09506000134352(4300)Tarnwick"_s << bad(u"(4300) Needs (00)"_s);
    QTest::newRow("case label") << u"(00)106141411234567897(02)05012345678900(37)24(3301)001250"_s
                                << u"(00)106141411234567897(02)05012345678900(37)24(3301)001250"_s;
    QTest::newRow("weighed item with price")
      << u"(01)99506000134355(3103)001250(3922)1250"_s << u"(01)99506000134355(3103)001250(3922)1250"_s;
  }

  void together()
  {
    QFETCH(QString, code);
    QFETCH(QString, outcome);

    const TGs1Result result = TGs1ElementString::Read(code, kToday);
    if (outcome.startsWith(u"Invalid")) {
      QCOMPARE(result.ErrorText, outcome);
      QCOMPARE(result.Warning(), outcome);
      QVERIFY(result.Elements.empty());
      QVERIFY(result.ProductCode().isEmpty());
    } else {
      QCOMPARE(result.ErrorText, QString());
      QCOMPARE(result.Bracketed(), outcome);
    }
  }

  void digitalLink_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("gs1");
    QTest::addColumn<QString>("outcome");  // the elements, the plain code, or the error
    QTest::addColumn<QString>("product");

    QTest::newRow("primary key only") << u"https://id.gs1.org/01/09506000134352"_s << true << u"(01)09506000134352"_s
                                      << u"9506000134352"_s;
    QTest::newRow("qualifiers and query, lower case kept")
      << u"https://example.com/01/09506000134352/10/ABC123/21/xyz?17=271231"_s << true
      << u"(01)09506000134352(10)ABC123(21)xyz(17)271231"_s << u"9506000134352"_s;
    QTest::newRow("path prefix, GTIN-13, percent-encoding")
      << u"https://brand.example/products/x/01/9506000134352/10/AB%2F1%28x%29"_s << true
      << u"(01)09506000134352(10)AB/1(x)"_s << u"9506000134352"_s;
    QTest::newRow("GTIN-8") << u"https://example.com/01/96385074"_s << true << u"(01)00000096385074"_s << u"96385074"_s;
    QTest::newRow("QR identifier, other parameters, fragment")
      << u"]Q1https://example.com/01/09506000134352?3103=000500&linkType=gs1:pip#top"_s << true
      << u"(01)09506000134352(3103)000500"_s << u"9506000134352"_s;
    QTest::newRow("capitals of a scan field") << u"HTTPS://ID.GS1.ORG/01/09506000134352/10/ABC"_s << true
                                              << u"(01)09506000134352(10)ABC"_s << u"9506000134352"_s;
    QTest::newRow("GLN with extension") << u"http://example.com/414/9520123456788/254/32a%2Fb"_s << true
                                        << u"(414)9520123456788(254)32a/b"_s << u""_s;
    QTest::newRow("SSCC") << u"https://example.com/00/106141411234567897"_s << true << u"(00)106141411234567897"_s
                          << u""_s;
    QTest::newRow("broken percent-encoding") << u"https://example.com/01/09506000134352/10/AB%2"_s << true
                                             << u"Invalid GS1 Code: (10) Holds A Broken Percent-Encoding"_s << u""_s;
    QTest::newRow("wrong check digit") << u"https://example.com/01/09506000134353"_s << true
                                       << u"Invalid GS1 Code: Wrong Check Digit In (01)"_s << u""_s;
    QTest::newRow("unknown AI in the query")
      << u"https://example.com/01/09506000134352?23=1"_s << true << u"Invalid GS1 Code: Unknown AI (23)"_s << u""_s;
    QTest::newRow("conflict of path and query")
      << u"https://example.com/01/09506000134352/10/A?10=B"_s << true
      << u"Invalid GS1 Code: (10) And (10) Differ, Scan The Item's Own Barcode"_s << u""_s;
    QTest::newRow("qualifiers out of order")
      << u"https://example.com/01/09506000134352/21/S/10/L"_s << false
      << u"https://example.com/01/09506000134352/21/S/10/L"_s << u"https://example.com/01/09506000134352/21/S/10/L"_s;
    QTest::newRow("a web page, no GTIN") << u"https://shop.example/01/about"_s << false
                                         << u"https://shop.example/01/about"_s << u"https://shop.example/01/about"_s;
    QTest::newRow("not a GS1 URL") << u"https://example.com/products/123?id=01"_s << false
                                   << u"https://example.com/products/123?id=01"_s
                                   << u"https://example.com/products/123?id=01"_s;
    QTest::newRow("no host") << u"https:///01/09506000134352"_s << false << u"https:///01/09506000134352"_s
                             << u"https:///01/09506000134352"_s;
  }

  void digitalLink()
  {
    QFETCH(QString, code);
    QFETCH(bool, gs1);
    QFETCH(QString, outcome);
    QFETCH(QString, product);

    const TGs1Result result = TGs1ElementString::Read(code, kToday);
    QCOMPARE(result.IsGs1, gs1);
    QCOMPARE(result.Error != TGs1Error::None ? result.ErrorText : gs1 ? result.Bracketed() : result.Data, outcome);
    QCOMPARE(result.ProductCode(), product);
    if (gs1 && result.Error == TGs1Error::None)
      QCOMPARE(result.Symbology, u"GS1 Digital Link"_s);
  }

  // A GTIN-14 is sent as the item's own barcode sends it.
  void productCodeAsOwnBarcode_data()
  {
    QTest::addColumn<QString>("own");  // the item's own barcode, scanned
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("product");

    QTest::newRow("GTIN-8") << u"]E496385074"_s << u"(01)00000096385074"_s << u"96385074"_s;
    QTest::newRow("GTIN-8, case of contents")
      << u"]E496385074"_s << u"(00)106141411234567897(02)00000096385074(37)6"_s << u"96385074"_s;
    QTest::newRow("UPC-A (GTIN-12)") << u"]E00012345678905"_s << u"(01)00012345678905"_s << u"0012345678905"_s;
    QTest::newRow("GTIN-13") << u"]E05012345678900"_s << u"(01)05012345678900"_s << u"5012345678900"_s;
    QTest::newRow("GTIN-14 of a case") << u"(01)15012345678907"_s << u"]C10115012345678907"_s << u"15012345678907"_s;
  }

  void productCodeAsOwnBarcode()
  {
    QFETCH(QString, own);
    QFETCH(QString, label);
    QFETCH(QString, product);

    QCOMPARE(TGs1ElementString::Read(own, kToday).ProductCode(), product);
    QCOMPARE(TGs1ElementString::Read(label, kToday).ProductCode(), product);
  }

  // A plain code may be handed on in capitals; GS1 values never change case.
  void plainCodeCase()
  {
    const TGs1Result plain = TGs1ElementString::Read(u"]C0ab-12"_s, kToday, TPlainCodeCase::Upper);
    QCOMPARE(plain.Received, u"]C0ab-12"_s);
    QCOMPARE(plain.ProductCode(), u"AB-12"_s);
    QCOMPARE(TGs1ElementString::Read(u"ab-12"_s, kToday).ProductCode(), u"ab-12"_s);

    const TGs1Result lot =
      TGs1ElementString::Read(Code("]d2010950600013435210ab{GS}21x"), kToday, TPlainCodeCase::Upper);
    QCOMPARE(lot.Bracketed(), u"(01)09506000134352(10)ab(21)x"_s);
    const TGs1Result link =
      TGs1ElementString::Read(u"https://e.example/01/09506000134352/21/ab"_s, kToday, TPlainCodeCase::Upper);
    QCOMPARE(link.Bracketed(), u"(01)09506000134352(21)ab"_s);
  }

  void checkCharacterPair() { QCOMPARE(TGs1AiTable::CheckPair(u"1987654Ad4X4bL5ttr2310c"), u"2K"_s); }

  void controlCharactersAreShown()
  {
    QCOMPARE(TGs1Result::Visible(Code("]C110A{GS}37") + QChar(0x04)), QStringLiteral("]C110A⟨GS⟩37⟨0x04⟩"));
  }
};

QTEST_APPLESS_MAIN(TestGs1ElementString)
#include "tst_gs1elementstring.moc"
