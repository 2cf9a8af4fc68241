// Which Host headers the development server answers, by the address it is
// bound to.

#include "hostcheck.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class THostCheckTest : public QObject
{
  Q_OBJECT

private slots:
  void allows_data()
  {
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("bound address") << u"127.0.0.1"_s << u"127.0.0.1:8080"_s << true;
    QTest::newRow("localhost") << u"127.0.0.1"_s << u"localhost:8080"_s << true;
    QTest::newRow("any case") << u"127.0.0.1"_s << u"LocalHost:8080"_s << true;
    QTest::newRow("wrong port") << u"127.0.0.1"_s << u"127.0.0.1:8081"_s << false;
    QTest::newRow("no port means 80") << u"127.0.0.1"_s << u"127.0.0.1"_s << false;
    QTest::newRow("a rebound name") << u"127.0.0.1"_s << u"attacker.example:8080"_s << false;
    QTest::newRow("a name ending in localhost") << u"127.0.0.1"_s << u"evil.localhost.example:8080"_s << false;
    QTest::newRow("another loopback address") << u"127.0.0.1"_s << u"127.0.0.2:8080"_s << false;
    QTest::newRow("IPv6 loopback when bound to IPv4") << u"127.0.0.1"_s << u"[::1]:8080"_s << false;
    QTest::newRow("empty") << u"127.0.0.1"_s << QString() << false;
    QTest::newRow("port only") << u"127.0.0.1"_s << u":8080"_s << false;
    QTest::newRow("port with sign") << u"127.0.0.1"_s << u"127.0.0.1:+8080"_s << false;
    QTest::newRow("port and more") << u"127.0.0.1"_s << u"127.0.0.1:8080x"_s << false;
    QTest::newRow("user info") << u"127.0.0.1"_s << u"a@127.0.0.1:8080"_s << false;
    QTest::newRow("IPv6 bound") << u"::1"_s << u"[::1]:8080"_s << true;
    QTest::newRow("IPv6 spelled out") << u"::1"_s << u"[0:0:0:0:0:0:0:1]:8080"_s << true;
    QTest::newRow("IPv6 without brackets") << u"::1"_s << u"::1:8080"_s << false;
    QTest::newRow("IPv6 unclosed") << u"::1"_s << u"[::1:8080"_s << false;
    QTest::newRow("bound to localhost, IPv4") << u"localhost"_s << u"127.0.0.1:8080"_s << true;
    QTest::newRow("bound to localhost, IPv6") << u"localhost"_s << u"[::1]:8080"_s << true;
    QTest::newRow("wildcard, an address") << u"0.0.0.0"_s << u"192.168.1.20:8080"_s << true;
    QTest::newRow("wildcard, an IPv6 address") << u"::"_s << u"[fe80::1]:8080"_s << true;
    QTest::newRow("wildcard, localhost") << u"0.0.0.0"_s << u"localhost:8080"_s << true;
    QTest::newRow("wildcard, a name") << u"0.0.0.0"_s << u"shop-pc.example:8080"_s << false;
    QTest::newRow("wildcard, wrong port") << u"0.0.0.0"_s << u"192.168.1.20:80"_s << false;
    QTest::newRow("wildcard, a number that is no address") << u"0.0.0.0"_s << u"3232235796:8080"_s << false;
  }
  void allows()
  {
    QFETCH(QString, bind);
    QFETCH(QString, host);
    QFETCH(bool, allowed);
    QCOMPARE(THostCheck(bind.toStdString(), 8080).Allows(host.toStdString()), allowed);
  }

  void port80MayBeLeftOut()
  {
    const THostCheck check("127.0.0.1", 80);
    QVERIFY(check.Allows("127.0.0.1"));
    QVERIFY(check.Allows("localhost:80"));
    QVERIFY(!check.Allows("localhost:8080"));
  }
};

QTEST_GUILESS_MAIN(THostCheckTest)
#include "tst_hostcheck.moc"
