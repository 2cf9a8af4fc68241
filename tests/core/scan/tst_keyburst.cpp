// Scanner bursts told from typing by the keys' time stamps.
#include "scan/keyburst.h"

#include <QStringList>
#include <QtTest>

namespace {

// Runs a script of key events through a fresh classifier and writes down
// what it said after each. Events, separated by blanks:
//   c<ms>  a character key at that X time     e<ms>  Enter (a terminator)
//   r<ms>  an auto-repeated character         s      a character with time stamp 0
//   ~      the caller's hold ran out (Silence)
// Answers: "+" when the key began a new run, then U(ndecided), S(canned) or
// T(yped); "=" and the kind for a silence.
QString Run(const QString &script)
{
  TKeyBurst burst;
  QStringList said;
  const auto letter = [](TKeyBurst::TKind kind) {
    switch (kind) {
    case TKeyBurst::TKind::Undecided: return QStringLiteral("U");
    case TKeyBurst::TKind::Scanned: return QStringLiteral("S");
    case TKeyBurst::TKind::Typed: return QStringLiteral("T");
    }
    return QStringLiteral("?");
  };
  for (const QString &event : script.split(u' ', Qt::SkipEmptyParts)) {
    if (event == u"~") {
      said << u'=' + letter(burst.Silence());
      continue;
    }
    const quint64 time = event == u"s" ? 0 : event.mid(1).toULongLong();
    const TKeyBurst::TStep step = burst.Press(
      time, event.startsWith(u'r'), event.startsWith(u'e') ? TKeyBurst::TKey::Terminator : TKeyBurst::TKey::Character);
    said << (step.NewRun ? QStringLiteral("+") : QString()) + letter(step.Kind);
  }
  return said.join(u' ');
}

// `count` characters from `start`, `gap` ms apart, then Enter after the same
// gap.
QString Burst(quint64 start, int gap, int count)
{
  QStringList events;
  for (int i = 0; i < count; ++i)
    events << QStringLiteral("c%1").arg(start + quint64(i) * quint64(gap));
  events << QStringLiteral("e%1").arg(start + quint64(count) * quint64(gap));
  return events.join(u' ');
}

}  // namespace

class TestKeyBurst : public QObject
{
  Q_OBJECT

private slots:
  void classify_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("said");

    const QString scan13 = QStringLiteral("+U U U S S S S S S S S S S S");
    QTest::newRow("scanner, 5 ms apart") << Burst(1000, 5, 13) + QStringLiteral(" ~") << scan13 + QStringLiteral(" =S");
    QTest::newRow("scanner, 40 ms apart") << Burst(1000, 40, 13) << scan13;
    QTest::newRow("scanner, 60 ms apart (the limit)") << Burst(1000, 60, 4) << QStringLiteral("+U U U S S");
    QTest::newRow("61 ms apart: one late key, not two") << Burst(1000, 61, 4) << QStringLiteral("+U U +U U +T");
    QTest::newRow("one late key before the fourth (79 ms)")
      << QStringLiteral("c1000 c1005 c1084 c1089 e1094") << QStringLiteral("+U U U S S");
    QTest::newRow("80 ms is typed") << QStringLiteral("c1000 c1080 c1085") << QStringLiteral("+U +U U");
    QTest::newRow("a person, 130 ms apart") << Burst(1000, 130, 3) << QStringLiteral("+U +U +U +T");
    QTest::newRow("xdotool --delay 130: 65 ms apart")
      << QStringLiteral("c1000 c1065 c1130 c1195 c1260 c1325 ~") << QStringLiteral("+U U +U U +U U =T");
    QTest::newRow("the undecided keys of a run are typed when it ends")
      << QStringLiteral("c1000 c1010 ~ c2000") << QStringLiteral("+U U =T +U");
    QTest::newRow("three quick keys and Enter are typed")
      << QStringLiteral("c1000 c1005 c1010 e1015 c1020") << QStringLiteral("+U U U T +U");
    QTest::newRow("Enter alone") << QStringLiteral("e1000 e1005") << QStringLiteral("+T +T");
    QTest::newRow("time stamp 0 (QTest)") << QStringLiteral("s s s s s") << QStringLiteral("+T +T +T +T +T");
    QTest::newRow("a real key after a QTest key") << QStringLiteral("s c1000 c1005") << QStringLiteral("+T +U U");
    QTest::newRow("auto-repeat is typed")
      << QStringLiteral("c1000 r1500 r1530 r1560 r1590") << QStringLiteral("+U +T +T +T +T");
    QTest::newRow("auto-repeat inside a scan")
      << QStringLiteral("c1000 c1005 c1010 c1015 r1020 c1025") << QStringLiteral("+U U U S +T +U");
    QTest::newRow("a scan pauses up to 100 ms past its fourth key")
      << QStringLiteral("c1000 c1005 c1010 c1015 c1115 c1120 e1125") << QStringLiteral("+U U U S S S S");
    QTest::newRow("a longer pause ends it")
      << QStringLiteral("c1000 c1005 c1010 c1015 c1116") << QStringLiteral("+U U U S +U");
    QTest::newRow("a second late key before the fourth")
      << QStringLiteral("c1000 c1070 c1075 c1145 c1150") << QStringLiteral("+U U U +U U");
    QTest::newRow("batch: scans back to back")
      << Burst(1000, 5, 8) + u' ' + Burst(1045, 5, 8) << QStringLiteral("+U U U S S S S S S S S S S S S S S S");
    QTest::newRow("after a silence a quick key starts anew")
      << QStringLiteral("c1000 c1005 c1010 c1015 ~ c1020") << QStringLiteral("+U U U S =S +U");
    QTest::newRow("X time wraps") << QStringLiteral("c4294967286 c4294967291 c0000000001 c6")
                                  << QStringLiteral("+U U U S");
    QTest::newRow("64-bit stamps are read modulo 2^32")
      << QStringLiteral("c4294967291 c4294967296 c4294967301 c4294967306") << QStringLiteral("+U U U S");
    QTest::newRow("a time stamp from the past") << QStringLiteral("c1000 c990 c995") << QStringLiteral("+U +U U");
    QTest::newRow("silence with nothing open") << QStringLiteral("~") << QStringLiteral("=U");
  }

  void classify()
  {
    QFETCH(QString, script);
    QFETCH(QString, said);
    QCOMPARE(Run(script), said);
  }

  // How long a caller holds keys: the longest gap that may still continue an
  // undecided run (and the read delay), the scan's pause in a scan, nothing
  // once typed or over.
  void holdMs()
  {
    TKeyBurst burst;
    QCOMPARE(burst.HoldMs(), 0);
    burst.Press(1000, false);
    QCOMPARE(burst.HoldMs(), 100);
    burst.Press(1070, false);  // the late key
    QCOMPARE(burst.HoldMs(), 80);
    for (quint64 t : {1075, 1080})
      burst.Press(t, false);
    QCOMPARE(burst.HoldMs(), 120);
    burst.Silence();
    QCOMPARE(burst.HoldMs(), 0);
    burst.Press(2000, false, TKeyBurst::TKey::Terminator);
    QCOMPARE(burst.HoldMs(), 0);
  }
};

QTEST_GUILESS_MAIN(TestKeyBurst)
#include "tst_keyburst.moc"
