// The Product Lookup screen and its product card, typed into like a scanner
// against a real local HTTP server.
#include "recordingserver.h"

#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "screens/stock/productinfoform.h"
#include "screens/stock/productlookupform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "web/webproduct.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kProduct =
  R"({"PLUCODE":123,"STOCKCODE":"SC-1","DESCR_1":"Garden hose","DESCR_2":"25 m","COSTPRICE":12.5,)"
  R"("SELLPRICE":19.99,"WEBPRICE":18,"Stock":[{"BRANCHCODE":"B1","COSTPRICE":12.25,"STOCKLEVEL":7}],)"
  R"("Barcode":[],"ReorderCode":[]})";

const QString kNbsp = QString(QChar(0x00A0));

// What a stack shows after a change: "<count>:<top>".
QString Describe(TLayers *layers)
{
  TScreen *top = layers->GetLayer();
  QString kind = u"-"_s;
  if (auto *message = qobject_cast<TMessageForm *>(top)) {
    if (message->Message() == u"Please Wait..."_s)
      kind = u"busy"_s;
    else if (message->Message() == u"Not Found"_s)
      kind = u"notfound"_s;
    else
      kind = u"error"_s;
  } else if (qobject_cast<TProductInfoForm *>(top)) {
    kind = u"card"_s;
  } else if (top) {
    kind = u"other"_s;
  }
  return QString::number(layers->Count()) + u':' + kind;
}

TCurrency Money(const char *text)
{
  return TCurrency::FromJsonNumber(text);
}

}  // namespace

class TProductLookupTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<TRecordingServer> fServer;
  std::unique_ptr<QWidget> fWindow;
  QLineEdit *fOther = nullptr;  // somewhere else for the focus to be
  std::unique_ptr<TLayers> fMainLayers;
  QPointer<TProductLookupForm> fForm;
  QStringList fTrace;
  QList<TBeepType> fSounds;
  QStringList fReports;
  QTemporaryDir fSoundDir;

  QLineEdit *Code() const { return fForm->CodeEdit(); }

  void Scan(const QString &text)
  {
    Code()->clear();
    QTest::keyClicks(Code(), text);
    QTest::keyClick(Code(), Qt::Key_Return);
  }

  QString SentCode(int index) const
  {
    const TRecordingServer::TRequest request = fServer->Requests().at(index);
    if (request.Path != "/product")
      return u"<path "_s + QString::fromUtf8(request.Path) + u'>';
    return QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
  }

private slots:
  void initTestCase()
  {
    QVERIFY(fSoundDir.isValid());
    TBeeper::SetSoundFolder(fSoundDir.path());
    TBeeper::SetDebuggerCheck([] { return false; });
    TBeeper::SetPlayHook([this](TBeepType value, const QString &) { fSounds << value; });
    TUiQueue::SetErrorReport([this](const QString &message) { fReports << message; });
  }

  void init()
  {
    fServer = std::make_unique<TRecordingServer>();
    Config().SetServerAddress(fServer->BaseURL());
    Config().SetServerUsername(QString());
    Config().SetServerPassword(QString());
    Config().SetBranchCode(u"B1"_s);
    TClient::Reset();

    fWindow = std::make_unique<QWidget>();
    fWindow->resize(360, 720);
    auto *layout = new QVBoxLayout(fWindow.get());
    fOther = new QLineEdit(fWindow.get());
    layout->addWidget(fOther);
    auto *container = new QWidget(fWindow.get());
    layout->addWidget(container, 1);
    fMainLayers = std::make_unique<TLayers>(container);
    fForm = fMainLayers->Add(new TProductLookupForm(fWindow.get()));
    fForm->Layers()->OnChange([this](TLayers *layers) { fTrace << Describe(layers); });

    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    TUiQueue::Drain();
    QVERIFY(Code()->hasFocus());  // the screen starts with the focus in the code field
    fTrace.clear();
    fSounds.clear();
    fReports.clear();
  }

  void cleanup()
  {
    fMainLayers.reset();
    fWindow.reset();
    TUiQueue::Drain();
    // Drop the client first: its kept-alive connection would hold up the
    // server's shutdown.
    TClient::Reset();
    fServer.reset();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
  }

  // The three outcomes: the overlays in the order they are pushed and
  // removed, the sound, the code sent, and the field ready for the next scan.
  void lookup_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QList<TBeepType>>("sounds");
    QTest::newRow("found, lower case sent in capitals")
      << u"sc-1a"_s << u"SC-1A"_s << 200 << QStringList{u"0:-"_s, u"1:busy"_s, u"2:card"_s, u"1:card"_s}
      << QList<TBeepType>{TBeepType::Good};
    QTest::newRow("not found")
      << u"X9"_s << u"X9"_s << 404 << QStringList{u"0:-"_s, u"1:busy"_s, u"2:notfound"_s, u"1:notfound"_s}
      << QList<TBeepType>{TBeepType::Bad};
    QTest::newRow("server error")
      << u"E1"_s << u"E1"_s << 500 << QStringList{u"0:-"_s, u"1:busy"_s, u"0:-"_s, u"1:error"_s}
      << QList<TBeepType>{TBeepType::Bad};
    QTest::newRow("blanks sent unchanged")
      << u"   "_s << u"   "_s << 404 << QStringList{u"0:-"_s, u"1:busy"_s, u"2:notfound"_s, u"1:notfound"_s}
      << QList<TBeepType>{TBeepType::Bad};
  }

  void lookup()
  {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(int, status);
    QFETCH(QStringList, trace);
    QFETCH(QList<TBeepType>, sounds);

    fServer->Enqueue("GET", "/product", status == 200 ? TRecordingServer::Json(kProduct) : TRecordingServer::Status(status));
    QTest::keyClicks(Code(), typed);
    QCOMPARE(Code()->text(), sent);  // shown in capitals as typed
    QTest::keyClick(Code(), Qt::Key_Return);

    QTRY_COMPARE(fTrace, trace);
    TUiQueue::Drain();
    QCOMPARE(fTrace, trace);  // nothing after the outcome
    QCOMPARE(fSounds, sounds);
    QCOMPARE(fServer->RequestCount(), 1);
    QCOMPARE(SentCode(0), sent);

    // Ready for the next scan: enabled, focused, the code selected.
    QVERIFY(Code()->isEnabled());
    QVERIFY(Code()->hasFocus());
    QCOMPARE(Code()->text(), sent);
    QCOMPARE(Code()->selectedText(), sent);
    QVERIFY(!fForm->BusyForm());

    TScreen *top = fForm->Layers()->GetLayer();
    if (status == 200) {
      auto *card = qobject_cast<TProductInfoForm *>(top);
      QVERIFY(card);
      QCOMPARE(card->StockCodeLabel()->text(), u"SC-1"_s);
      QCOMPARE(card->Descr1Label()->text(), u"Garden hose"_s);
      QCOMPARE(card->Descr2Label()->text(), u"25 m"_s);
      QCOMPARE(card->CostPriceLabel()->text(), u"12,25"_s + kNbsp + u"€"_s);
      QCOMPARE(card->StockLevelLabel()->text(), u"7"_s);
      QVERIFY(card->Body()->isVisible());
    } else if (status == 500) {
      auto *error = qobject_cast<TMessageForm *>(top);
      QVERIFY(error);
      QVERIFY2(error->Message().contains(u"500"_s), qPrintable(error->Message()));
    }
  }

  // Enter in an empty field sends nothing and puts the focus there at once.
  void emptyEnter()
  {
    fOther->setFocus();
    QVERIFY(!Code()->hasFocus());
    QTest::keyClick(Code(), Qt::Key_Return);
    QVERIFY(Code()->hasFocus());
    TUiQueue::Drain();
    QTest::qWait(50);
    TUiQueue::Drain();
    QCOMPARE(fServer->RequestCount(), 0);
    QVERIFY(fTrace.isEmpty());
    QVERIFY(fSounds.isEmpty());
  }

  void busyEvents()
  {
    // An end without an overlay changes nothing.
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(fForm, false));
    TUiQueue::Drain();
    QVERIFY(fTrace.isEmpty());
    QVERIFY(Code()->isEnabled());

    // Two starts: one overlay.
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(fForm, true));
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(fForm, true));
    TUiQueue::Drain();
    QCOMPARE(fTrace, QStringList{u"1:busy"_s});
    QVERIFY(!Code()->isEnabled());

    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(fForm, false));
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(fForm, false));
    TUiQueue::Drain();
    QCOMPARE(fTrace, (QStringList{u"1:busy"_s, u"0:-"_s}));
    QVERIFY(Code()->isEnabled());
    QVERIFY(Code()->hasFocus());
  }

  // A new code closes the previous card before the busy overlay shows.
  void newCodeRemovesCardFirst()
  {
    fServer->Enqueue("GET", "/product", TRecordingServer::Json(kProduct));
    Scan(u"A1"_s);
    QTRY_COMPARE(fTrace.size(), 4);
    TUiQueue::Drain();
    QPointer<TScreen> firstCard = fForm->Layers()->GetLayer();
    QVERIFY(qobject_cast<TProductInfoForm *>(firstCard));

    fTrace.clear();
    fServer->Enqueue("GET", "/product", TRecordingServer::Status(404));
    Scan(u"A2"_s);
    QTRY_COMPARE(fTrace, (QStringList{u"0:-"_s, u"1:busy"_s, u"2:notfound"_s, u"1:notfound"_s}));
    TUiQueue::Drain();
    QVERIFY(firstCard.isNull());  // released, not just hidden
    QCOMPARE(SentCode(1), u"A2"_s);
  }

  // Closing the screen while its lookup runs: the late events reach no
  // screen, and another Product Lookup screen shows nothing either.
  void closeDuringLookup()
  {
    auto *otherScreen = new TProductLookupForm(fWindow.get());
    QStringList otherTrace;
    otherScreen->Layers()->OnChange([&](TLayers *layers) { otherTrace << Describe(layers); });

    const QObject *sender = fForm.data();
    std::atomic<bool> ended{false};
    auto watch = Bus().Subscribe<IBusyEvent>(TDeliveryMode::Sync, std::function<void(const TEventPtr<IBusyEvent> &)>(
                                                                      [&](const TEventPtr<IBusyEvent> &event) {
                                                                        if (event->Sender() == sender && !event->Value())
                                                                          ended = true;
                                                                      }));
    TRecordingServer::TReply reply = TRecordingServer::Json(kProduct);
    reply.DelayMs = 300;
    fServer->Enqueue("GET", "/product", reply);
    Scan(u"A1"_s);
    QTRY_COMPARE(fServer->RequestCount(), 1);

    fMainLayers->RemoveAll();
    TUiQueue::Drain();
    QVERIFY(fForm.isNull());

    QTRY_VERIFY(ended.load());
    TUiQueue::Drain();
    QTest::qWait(20);
    TUiQueue::Drain();
    Bus().Unsubscribe(watch);

    QVERIFY(otherTrace.isEmpty());
    QVERIFY(fSounds.isEmpty());
    const QList<QWidget *> shown = fWindow->findChildren<QWidget *>(u"BodyLayout"_s);
    for (QWidget *body : shown)
      QVERIFY2(!body->isVisible(), "a screen shows something after the lookup screen closed");
    delete otherScreen;
  }

  // Events of another screen, even of the same types, change nothing.
  void othersEventsIgnored()
  {
    QObject stranger;
    auto product = std::make_unique<TWebProduct>();
    product->StockCode = u"OTHER"_s;
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(&stranger, u"ZZZ"_s));
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&stranger, true));
    Bus().Post<IProductEvent>(std::make_shared<TProductEvent>(&stranger, std::move(product)));
    Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(&stranger));
    Bus().Post<IErrorEvent>(std::make_shared<TErrorEvent>(&stranger, u"boom"_s));
    TUiQueue::Drain();
    QTest::qWait(50);
    TUiQueue::Drain();
    QVERIFY(fTrace.isEmpty());
    QVERIFY(fSounds.isEmpty());
    QCOMPARE(fServer->RequestCount(), 0);
    QVERIFY(Code()->text().isEmpty());
    QVERIFY(Code()->isEnabled());
  }

  // The card: regional currency (German here), the branch's own figures by an
  // exact branch code match, stock level in its shortest form.
  void card_data()
  {
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("rows");  // "branch cost level;..."
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("level");
    const QString eur = kNbsp + u"€"_s;
    QTest::newRow("whole level") << u"B1"_s << u"B1 12.25 12"_s << u"12,25"_s + eur << u"12"_s;
    QTest::newRow("fraction") << u"B1"_s << u"B1 1 2.5"_s << u"1,00"_s + eur << u"2,5"_s;
    QTest::newRow("negative") << u"B1"_s << u"B1 1 -3"_s << u"1,00"_s + eur << u"-3"_s;
    QTest::newRow("rounded, grouped") << u"B1"_s << u"B1 1234.5678 0.0001"_s << u"1.234,57"_s + eur << u"0,0001"_s;
    QTest::newRow("missing branch") << u"B9"_s << u"B1 5 5"_s << u"0,00"_s + eur << u"0"_s;
    QTest::newRow("case differs") << u"b1"_s << u"B1 5 5"_s << u"0,00"_s + eur << u"0"_s;
    QTest::newRow("first of two") << u"B2"_s << u"B1 9 9;B2 1 5;B2 2 6"_s << u"1,00"_s + eur << u"5"_s;
    QTest::newRow("no stock rows") << u"B1"_s << QString() << u"0,00"_s + eur << u"0"_s;
  }

  void card()
  {
    QFETCH(QString, branch);
    QFETCH(QString, rows);
    QFETCH(QString, cost);
    QFETCH(QString, level);

    TWebProduct product;
    product.StockCode = u"A100"_s;
    product.Descr_1 = u"Blue Pen"_s;
    product.CostPrice = Money("77");  // the product's own cost price is not shown
    product.SellPrice = Money("1999.5");
    product.WebPrice = Money("-2");
    for (const QString &row : rows.split(u';', Qt::SkipEmptyParts)) {
      const QStringList f = row.split(u' ');
      product.Stock.push_back({f[0], TCurrency::FromJsonNumber(f[1].toStdString()), TCurrency::FromJsonNumber(f[2].toStdString())});
    }
    Config().SetBranchCode(branch);
    TProductInfoForm card(fWindow.get(), product);
    QCOMPARE(card.StockCodeLabel()->text(), u"A100"_s);
    QCOMPARE(card.Descr1Label()->text(), u"Blue Pen"_s);
    QCOMPARE(card.Descr2Label()->text(), QString());
    QCOMPARE(card.CostPriceLabel()->text(), cost);
    QCOMPARE(card.StockLevelLabel()->text(), level);
    QCOMPARE(card.RetailPriceLabel()->text(), u"1.999,50"_s + kNbsp + u"€"_s);
    QCOMPARE(card.WebPriceLabel()->text(), u"-2,00"_s + kNbsp + u"€"_s);
    QVERIFY(card.Caption().isEmpty());
  }
};

int main(int argc, char *argv[])
{
  // German regional settings (read once by the screens), and a settings
  // folder of our own.
  qputenv("LC_ALL", "de_DE.UTF-8");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  TProductLookupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_productlookup.moc"
