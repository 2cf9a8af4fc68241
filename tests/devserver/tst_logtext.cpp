// What of a client's text reaches the server's log.

#include "logtext.h"

#include <QtTest>

#include <string>

class TLogTextTest : public QObject
{
  Q_OBJECT

private slots:
  void printable_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("plain path") << QByteArray("/product?code=1001") << QByteArray("/product?code=1001");
    QTest::newRow("letters of other scripts")
      << QByteArray("/scannerlink/J\xC3\xBCrgen/\xE5\x8C\x97") << QByteArray("/scannerlink/J\xC3\xBCrgen/\xE5\x8C\x97");
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x93\xA6") << QByteArray("\xF0\x9F\x93\xA6");
    QTest::newRow("escape sequence") << QByteArray("a\x1B[2Jb") << QByteArray("a?[2Jb");
    QTest::newRow("new line and carriage return") << QByteArray("a\r\nfake 200") << QByteArray("a??fake 200");
    QTest::newRow("nul and tab") << QByteArray("a\0\tb", 4) << QByteArray("a??b");
    QTest::newRow("delete") << QByteArray("a\x7F") << QByteArray("a?");
    QTest::newRow("C1 control sequence introducer") << QByteArray("a\xC2\x9B[31m") << QByteArray("a?[31m");
    QTest::newRow("C1 next line") << QByteArray("a\xC2\x85z") << QByteArray("a?z");
    QTest::newRow("no-break space stays") << QByteArray("a\xC2\xA0z") << QByteArray("a\xC2\xA0z");
    QTest::newRow("right-to-left override") << QByteArray("x\xE2\x80\xAEgpj.exe") << QByteArray("x?gpj.exe");
    QTest::newRow("left-to-right embedding") << QByteArray("\xE2\x80\xAA") << QByteArray("?");
    QTest::newRow("first isolate") << QByteArray("\xE2\x81\xA8") << QByteArray("?");
    QTest::newRow("pop directional isolate") << QByteArray("\xE2\x81\xA9") << QByteArray("?");
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8z") << QByteArray("a?z");
    // Invisible format characters (category Cf): two texts that differ only
    // by them would look the same.
    QTest::newRow("zero-width space") << QByteArray("ab\xE2\x80\x8B") << QByteArray("ab?");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "ab")
                                     << QByteArray("?ab");
    QTest::newRow("word joiner") << QByteArray("a\xE2\x81\xA0"
                                               "b")
                                 << QByteArray("a?b");
    QTest::newRow("soft hyphen") << QByteArray("a\xC2\xAD"
                                               "b")
                                 << QByteArray("a?b");
    QTest::newRow("tag character") << QByteArray("a\xF3\xA0\x80\x81") << QByteArray("a?");
    QTest::newRow("unassigned code point") << QByteArray("a\xCD\xB8") << QByteArray("a?");
    QTest::newRow("raw high bytes") << QByteArray("a\x80\xFFz") << QByteArray("a??z");
    QTest::newRow("raw C1 byte") << QByteArray("a\x9B[31m") << QByteArray("a?[31m");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QByteArray("??");
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << QByteArray("???");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("???");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray("????");
    QTest::newRow("cut short at the end") << QByteArray("ab\xE2\x80") << QByteArray("ab??");
    QTest::newRow("cut short before ASCII") << QByteArray("\xE2\x80z") << QByteArray("??z");
    QTest::newRow("empty") << QByteArray() << QByteArray();
  }
  void printable()
  {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, logged);
    QCOMPARE(QByteArray::fromStdString(TLogText::Printable(text.toStdString())), logged);
  }
};

QTEST_GUILESS_MAIN(TLogTextTest)
#include "tst_logtext.moc"
