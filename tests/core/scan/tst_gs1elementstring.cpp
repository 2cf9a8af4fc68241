#include "scan/gs1elementstring.h"

#include <QtTest>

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

class TGs1ElementStringTest : public QObject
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
    QTest::newRow("GS1-128 raw, lot ends at GS") << Code("]C10105012345678900"
                                                         "10AB-12{GS}3724")
                                                 << kToday << true << ok << "(01)05012345678900(10)AB-12(37)24"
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
    QTest::newRow("price two decimals") << "(01)05012345678900(3922)1250" << kToday << true << ok
                                        << "(01)05012345678900(3922)1250"
                                        << "5012345678900"
                                        << ""
                                        << "3922:12.50"
                                        << "";
    QTest::newRow("price with currency") << "(01)05012345678900(3932)978099" << kToday << true << ok
                                         << "(01)05012345678900(3932)978099"
                                         << "5012345678900"
                                         << ""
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
    QTest::newRow("no product number") << "(10)ABC" << kToday << true << ok << "(10)ABC"
                                       << ""
                                       << ""
                                       << "10:"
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

  void controlCharactersAreShown()
  {
    QCOMPARE(TGs1Result::Visible(Code("]C110A{GS}37") + QChar(0x04)), QStringLiteral("]C110A⟨GS⟩37⟨0x04⟩"));
  }
};

QTEST_APPLESS_MAIN(TGs1ElementStringTest)
#include "tst_gs1elementstring.moc"
