// Keys read by their position on the US keyboard: a scanner set up for the
// US keyboard on a terminal with a German or French layout, with real key
// events (XTest on a private Xvfb) received by a Qt widget on the xcb
// platform.
#include "guitestmain.h"
#include "xserver.h"

#include "shell/uskeymap.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The scan of the issue: a GS1-128 with symbology identifier, GTIN, GS,
// batch/lot with the letters that move between layouts.
const QString kScan = u"]C10105012345678900\x1d"
                      "10AB-YZ"_s;

// Keeps every key press as an entry would (modifier keys alone left out)
// until Return.
class TKeyRecorder : public QWidget
{
public:
  QList<TEntryKey> Keys;
  bool Ended = false;

  void Clear()
  {
    Keys.clear();
    Ended = false;
  }

protected:
  void keyPressEvent(QKeyEvent *event) override
  {
    switch (event->key()) {
    case Qt::Key_Return: Ended = true; break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_CapsLock: break;
    default: Keys << TUsKeymap::KeyOf(*event);
    }
  }
};

}  // namespace

class TUsKeymapTest : public QObject
{
  Q_OBJECT

private:
  TKeyRecorder fRecorder;

  // Types at US positions and waits for the Return at the end.
  bool Receive(const QString &text)
  {
    fRecorder.Clear();
    if (!TXServer::TypeUs(text + u'\r'))
      return false;
    TXServer::Sync();
    return QTest::qWaitFor([this] { return fRecorder.Ended; }, 10000);
  }

private slots:
  void initTestCase()
  {
    QVERIFY(TUsKeymap::IsAvailable());
    if (!TXServer::IsRunning())
      return;
    fRecorder.resize(200, 100);
    fRecorder.show();
    fRecorder.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fRecorder));
  }

  // The US layout itself, without an X server: codes are X keycodes.
  void character_data()
  {
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<QString>("character");
    const int none = Qt::NoModifier;
    QTest::newRow("]") << 35u << none << false << u"]"_s;
    QTest::newRow("Ctrl+] is GS") << 35u << int(Qt::ControlModifier) << false << u"\x1d"_s;
    QTest::newRow("-") << 20u << none << false << u"-"_s;
    QTest::newRow("y") << 29u << none << false << u"y"_s;
    QTest::newRow("Shift+y") << 29u << int(Qt::ShiftModifier) << false << u"Y"_s;
    QTest::newRow("Caps Lock y") << 29u << none << true << u"Y"_s;
    QTest::newRow("Caps Lock Shift+y") << 29u << int(Qt::ShiftModifier) << true << u"y"_s;
    QTest::newRow("Caps Lock leaves digits") << 10u << none << true << u"1"_s;
    QTest::newRow("Shift+1") << 10u << int(Qt::ShiftModifier) << false << u"!"_s;
    QTest::newRow("keypad 7") << 79u << none << false << u"7"_s;
    QTest::newRow("Shift alone") << 50u << none << false << QString();
    QTest::newRow("beyond the keymap") << 300u << none << false << QString();
  }

  void character()
  {
    QFETCH(uint, code);
    QFETCH(int, modifiers);
    QFETCH(bool, capsLock);
    QFETCH(QString, character);
    QCOMPARE(TUsKeymap::Character(code, Qt::KeyboardModifiers(modifiers), capsLock), std::optional(character));
  }

  void unknownCodesHaveNoReading()
  {
    QCOMPARE(TUsKeymap::Character(0, Qt::NoModifier, false), std::nullopt);
    TEntry typed{u"12"_s, TEntryKind::Typed, TEntryEnd::Enter, {{0, {}, false, u"1"_s}, {0, {}, false, u"2"_s}}};
    const TUsKeymap::TReading reading = TUsKeymap::Check(typed);
    QVERIFY(!reading.Known);
    QVERIFY(!reading.Differs);
    QCOMPARE(reading.Arrived, u"12"_s);
    QVERIFY(!TUsKeymap::Check(TEntry{u"serial"_s, TEntryKind::Scanned, TEntryEnd::Enter, {}}).Known);
  }

  // The scan sent at US positions; what the terminal's layout made of it,
  // and its US reading.
  void scanAtUsPositions_data()
  {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<QString>("arrived");  // the keys' own texts
    QTest::addColumn<QString>("us");
    // On de: ] is +, Ctrl+] gives "+" (GS lost), - is ß, Y and Z swap.
    QTest::newRow("de") << u"de"_s << false << u"+C10105012345678900+10ABßZY"_s << kScan;
    // On fr the digits need Shift: every one of them is destroyed.
    QTest::newRow("fr") << u"fr"_s << false << u"$C&à&à(à&é\"'(-è_çàà$&àQB)YW"_s << kScan;
    QTest::newRow("us") << u"us"_s << false << kScan << kScan;
    // Caps Lock on: the US reading has the letters' case turned, and says so.
    QTest::newRow("de, Caps Lock on") << u"de"_s << true << QString()
                                      << u"]c10105012345678900\x1d"
                                         "10ab-yz"_s;
  }

  void scanAtUsPositions()
  {
    if (!TXServer::IsRunning())
      QSKIP(qPrintable(TXServer::Why()));
    QFETCH(QString, layout);
    QFETCH(bool, capsLock);
    QFETCH(QString, arrived);
    QFETCH(QString, us);

    QVERIFY(TXServer::SetLayout(layout));
    // The window learns of the new layout on its own time: until the key
    // right of 0 (US "-") gives what the layout puts there.
    const QString minus = layout == u"de" ? u"ß"_s : layout == u"fr" ? u")"_s : u"-"_s;
    QTRY_VERIFY_WITH_TIMEOUT(Receive(u"-"_s) && fRecorder.Keys.size() == 1 && fRecorder.Keys[0].Text == minus, 10000);

    const unsigned capsLockKey = 66;
    if (capsLock)
      TXServer::Click(capsLockKey);
    const bool received = Receive(kScan);
    if (capsLock)
      TXServer::Click(capsLockKey);
    TXServer::Sync();
    QVERIFY(received);

    TEntry entry{QString(), TEntryKind::Scanned, TEntryEnd::Enter, fRecorder.Keys};
    QCOMPARE(entry.Keys.size(), kScan.size());
    QCOMPARE(TUsKeymap::Read(entry.Keys), std::optional(us));
    const TUsKeymap::TReading reading = TUsKeymap::Check(entry);
    QVERIFY(reading.Known);
    QCOMPARE(reading.Us, us);
    QCOMPARE(reading.CapsLock, capsLock);
    if (!arrived.isNull())
      QCOMPARE(reading.Arrived, arrived);
    QCOMPARE(reading.Differs, reading.Arrived != us);
    QCOMPARE(reading.Differs, layout != u"us");
  }
};

TARNSCAN_GUI_TEST_MAIN_PREPARED(TUsKeymapTest, "en_US", TXServer::Start())
#include "tst_uskeymap.moc"
