// Real key events (XTest on a private Xvfb, the xcb platform) through the
// window's key filter into a field: a scanner's burst is one scanned entry,
// a person's keys are typed, and with ScannerKeyboard US a scanner left on
// the US keyboard arrives right on a German or French terminal.
#include "guitestmain.h"
#include "xserver.h"

#include "events/uiqueue.h"
#include "settings/config.h"
#include "shell/editbehaviour.h"
#include "shell/typeahead.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A GS1-128 with symbology identifier, GTIN, GS and a batch/lot with the
// letters that move between layouts.
const QString kScan = u"]C10105012345678900\x1d"
                      "10AB-YZ"_s;

}  // namespace

class TScannerKeysTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<QWidget> fWindow;
  QLineEdit *fField = nullptr;
  std::unique_ptr<TTypeAhead> fTypeAhead;
  QList<TEntry> fEntries;

private slots:
  void init()
  {
    if (!TXServer::IsRunning())
      QSKIP(qPrintable(TXServer::Why()));
    fWindow = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(fWindow.get());
    auto *task = new QWidget(fWindow.get());
    auto *taskLayout = new QVBoxLayout(task);
    fField = new QLineEdit(task);
    taskLayout->addWidget(fField);
    layout->addWidget(task);
    fEntries.clear();
    TEditBehaviour::Attach(fField)->OnKeyUp([this](QLineEdit *, const TEntry &entry) { fEntries << entry; });
    fTypeAhead = std::make_unique<TTypeAhead>();
    fTypeAhead->SetScope(task);
    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    fField->setFocus();
    TUiQueue::Drain();
  }

  void cleanup()
  {
    fTypeAhead.reset();
    fWindow.reset();
    Config().SetScannerKeyboard(TScannerKeyboard::Terminal);
    TXServer::SetLayout(u"us"_s);
    TUiQueue::Drain();
  }

  // Keys 5 and 40 ms apart are a scan, one entry; 130 ms apart a person's,
  // typed into the field key by key and ended by Enter.
  void kind_data()
  {
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scanned");
    QTest::newRow("5 ms") << 5 << u"4006381333931"_s << true;
    QTest::newRow("40 ms") << 40 << u"4006381333931"_s << true;
    QTest::newRow("130 ms") << 130 << u"A12"_s << false;
  }

  void kind()
  {
    QFETCH(int, gapMs);
    QFETCH(QString, text);
    QFETCH(bool, scanned);
    QVERIFY(TXServer::TypeUs(text + u'\r', gapMs));
    TXServer::Sync();
    QTRY_COMPARE(fEntries.size(), 1);
    QCOMPARE(fEntries.at(0).Kind, scanned ? TEntryKind::Scanned : TEntryKind::Typed);
    QCOMPARE(fEntries.at(0).Text, text);
    QCOMPARE(fField->text(), text);
  }

  // A scan typed at the US keys on a German or French terminal: with
  // ScannerKeyboard US it arrives as the scanner meant it, GS included.
  void usScannerOnOtherLayouts_data()
  {
    QTest::addColumn<QString>("layout");
    QTest::newRow("de") << u"de"_s;
    QTest::newRow("fr") << u"fr"_s;
  }

  void usScannerOnOtherLayouts()
  {
    QFETCH(QString, layout);
    QVERIFY(TXServer::SetLayout(layout));
    Config().SetScannerKeyboard(TScannerKeyboard::Us);
    QVERIFY(TXServer::TypeUs(kScan + u'\r', 5));
    TXServer::Sync();
    QTRY_COMPARE(fEntries.size(), 1);
    QCOMPARE(fEntries.at(0).Kind, TEntryKind::Scanned);
    QCOMPARE(fEntries.at(0).Text, kScan);
  }
};

TARNSCAN_GUI_TEST_MAIN_PREPARED(TScannerKeysTest, "en_US", TXServer::Start())
#include "tst_scannerkeys.moc"
