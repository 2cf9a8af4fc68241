// Scanner Link: the screen and its item card (quantity field over the product
// card), typed into like a scanner against a local recording server.
#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "recordingserver.h"
#include "scannerinput.h"
#include "screens/stock/productinfoform.h"
#include "screens/stock/scannerlinkform.h"
#include "screens/stock/scannerlinkitemform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/messageform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QByteArray ProductJson(int plu, const QString &stockCode)
{
  return R"({"PLUCODE":)" + QByteArray::number(plu) + R"(,"STOCKCODE":")" + stockCode.toUtf8() +
         R"(","DESCR_1":"Blue Pen","DESCR_2":"","SELLPRICE":2.5,"WEBPRICE":2,)"
         R"("Stock":[{"BRANCHCODE":"B1","COSTPRICE":1,"STOCKLEVEL":12}],"Barcode":[],"ReorderCode":[]})";
}

QString Line(const TRecordingServer::TRequest &r)
{
  QString out = QString::fromUtf8(r.Method + ' ' + r.Target);
  if (!r.Body.isEmpty())
    out += u' ' + QString::fromUtf8(r.Body);
  return out;
}

QString Lookup(const QString &code)
{
  return u"GET /product?code="_s + QString::fromUtf8(QUrl::toPercentEncoding(code)) + u"&embed=stock,barcode,reordercode"_s;
}

// What a stack shows: "<count>:<top>".
QString Describe(TLayers *layers)
{
  TScreen *top = layers->GetLayer();
  QString kind = u"-"_s;
  if (auto *message = qobject_cast<TMessageForm *>(top))
    kind = message->Message() == u"Please Wait..."_s ? u"busy"_s : u"message"_s;
  else if (qobject_cast<TProductInfoForm *>(top))
    kind = u"product"_s;
  else if (top)
    kind = u"card"_s;
  return QString::number(layers->Count()) + u':' + kind;
}

}  // namespace

// Stop the test function when a helper has failed.
#define CHECKED(call)                                                                                                  \
  do {                                                                                                                 \
    call;                                                                                                              \
    if (QTest::currentTestFailed())                                                                                    \
      return;                                                                                                          \
  } while (false)

using ScannerInput::Enter;
using ScannerInput::Settle;

class TScannerLinkTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<TRecordingServer> fServer;
  QMutex fLock;                                   // guards the script below
  QMap<QString, int> fProducts;                   // code -> PLU code
  QList<TRecordingServer::TReply> fSendReplies;   // then 200

  std::unique_ptr<QWidget> fWindow;
  std::unique_ptr<TLayers> fMainLayers;
  QPointer<TScannerLinkForm> fForm;
  QList<TBeepType> fSounds;
  QStringList fReports;
  QTemporaryDir fSoundDir;

  TScannerLinkItemForm *Item() const
  {
    return fForm ? qobject_cast<TScannerLinkItemForm *>(fForm->Layers()->GetLayer()) : nullptr;
  }
  static QString OverlayText(const TScanForm *form)
  {
    auto *overlay = form ? qobject_cast<TMessageForm *>(form->Layers()->GetLayer()) : nullptr;
    return overlay ? overlay->Message() : QString();
  }
  QStringList Requests() const
  {
    QStringList out;
    for (const auto &r : fServer->Requests())
      out << Line(r);
    return out;
  }

  // Product "P1" (PLU 101) found: the item card with the focus in its field.
  void OpenItem()
  {
    CHECKED(Enter(fForm->CodeEdit(), u"p1"_s));
    QTRY_VERIFY(Item());
    QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
    QTRY_COMPARE(Item()->QuantityEdit()->selectedText(), u"1"_s);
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
    {
      QMutexLocker lock(&fLock);
      fProducts = {{u"P1"_s, 101},
                   {u"5012"_s, 5012},
                   {u"4006381333931"_s, 4711},
                   {u"0012345"_s, 12345},
                   {u"1234567890123456"_s, 4712}};
      fSendReplies.clear();
    }
    fServer->SetHandler([this](const TRecordingServer::TRequest &r) {
      QMutexLocker lock(&fLock);
      if (r.Method == "PUT")
        return fSendReplies.isEmpty() ? TRecordingServer::Status(200) : fSendReplies.takeFirst();
      if (r.Method == "GET" && r.Path == "/product") {
        const QString code = QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
        if (fProducts.contains(code))
          return TRecordingServer::Json(ProductJson(fProducts.value(code), code));
      }
      return TRecordingServer::Status(404);
    });

    Config().SetServerAddress(fServer->BaseURL());
    Config().SetServerUsername(QString());
    Config().SetServerPassword(QString());
    Config().SetBranchCode(u"B1"_s);
    Config().SetUserCode(u"U7"_s);
    Config().SetMaxQuantity(0);
    TClient::Reset();

    fWindow = std::make_unique<QWidget>();
    fWindow->resize(360, 720);
    auto *layout = new QVBoxLayout(fWindow.get());
    auto *container = new QWidget(fWindow.get());
    layout->addWidget(container, 1);
    fMainLayers = std::make_unique<TLayers>(container);
    fForm = fMainLayers->Add(new TScannerLinkForm(fWindow.get()));
    QCOMPARE(fForm->Caption(), u"Scanner Link"_s);
    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    TUiQueue::Drain();
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    fSounds.clear();
    fReports.clear();
  }

  void cleanup()
  {
    fMainLayers.reset();
    fWindow.reset();
    Settle();
    TClient::Reset();
    fServer.reset();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
  }

  // The item card: the quantity field over the product card.
  void itemCard()
  {
    CHECKED(OpenItem());
    auto *product = qobject_cast<TProductInfoForm *>(Item()->Layers()->GetLayer());
    QVERIFY(product);
    QCOMPARE(product->StockCodeLabel()->text(), u"P1"_s);
    QCOMPARE(product->StockLevelLabel()->text(), u"12"_s);
    QVERIFY(product->Body()->isVisible());
    // Below the quantity field.
    QVERIFY(Item()->QuantityEdit()->mapTo(fWindow.get(), QPoint(0, Item()->QuantityEdit()->height())).y() <=
            product->Body()->mapTo(fWindow.get(), QPoint()).y());
    QCOMPARE(Item()->PLUCode(), 101);
    QCOMPARE(fSounds, QList<TBeepType>{TBeepType::Good});
  }

  // One sending: the quantity under the configured user code; a number above
  // the maximum sends 1 and looks its whole part up, exactly as typed.
  void sending_data()
  {
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");   // null: Enter on the untouched "1"
    QTest::addColumn<QString>("sent");    // the request line
    QTest::addColumn<QString>("nextCode");

    QTest::newRow("untouched") << u"U7"_s << 0 << QString() << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s << QString();
    QTest::newRow("fraction") << u"U7"_s << 0 << u"2,5"_s << u"PUT /scannerlink/U7/101 {\"Qty\":2.5}"_s << QString();
    QTest::newRow("negative") << u"U7"_s << 0 << u"-3"_s << u"PUT /scannerlink/U7/101 {\"Qty\":-3}"_s << QString();
    QTest::newRow("user code as one path segment")
      << u"A B/C"_s << 0 << QString() << u"PUT /scannerlink/A%20B%2FC/101 {\"Qty\":1}"_s << QString();
    QTest::newRow("no maximum") << u"U7"_s << 0 << u"5012"_s << u"PUT /scannerlink/U7/101 {\"Qty\":5012}"_s << QString();
    QTest::newRow("above the maximum")
      << u"U7"_s << 100 << u"5012"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s << u"5012"_s;
    QTest::newRow("EAN-13") << u"U7"_s << 100 << u"4006381333931"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s
                            << u"4006381333931"_s;
    QTest::newRow("leading zeros") << u"U7"_s << 100 << u"0012345"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s
                                   << u"0012345"_s;
    // Too large to hold as a quantity: a code even without a maximum.
    QTest::newRow("16 digits, no maximum") << u"U7"_s << 0 << u"1234567890123456"_s
                                           << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s << u"1234567890123456"_s;
  }

  void sending()
  {
    QFETCH(QString, userCode);
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, nextCode);

    Config().SetUserCode(userCode);
    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenItem());
    QPointer<TScannerLinkItemForm> item = Item();
    CHECKED(Enter(item->QuantityEdit(), typed));
    Settle();

    QStringList expected{Lookup(u"P1"_s), sent};
    if (!nextCode.isEmpty())
      expected << Lookup(nextCode);
    QCOMPARE(Requests(), expected);
    QVERIFY(item.isNull());

    if (nextCode.isEmpty()) {
      QVERIFY(fForm->Layers()->IsEmpty());
      QCOMPARE(fForm->CodeEdit()->text(), QString());
      QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
      QCOMPARE(fSounds, QList<TBeepType>{TBeepType::Good});  // none for the sending
    } else {
      QVERIFY(Item());
      QCOMPARE(fForm->CodeEdit()->text(), nextCode);
      auto *product = qobject_cast<TProductInfoForm *>(Item()->Layers()->GetLayer());
      QVERIFY(product);
      QCOMPARE(product->StockCodeLabel()->text(), nextCode);
      QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
    }
  }

  // Entries that send nothing.
  void refused_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");
    QTest::newRow("not a number") << 0 << u"abc"_s << u"Invalid Quantity"_s;
    QTest::newRow("empty") << 0 << u""_s << u"Invalid Quantity"_s;
    QTest::newRow("zero") << 0 << u"0"_s << QString();
  }

  void refused()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QString, warning);

    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenItem());
    CHECKED(Enter(Item()->QuantityEdit(), typed));
    Settle();
    QCOMPARE(Requests(), QStringList{Lookup(u"P1"_s)});
    if (warning.isEmpty())
      QVERIFY(qobject_cast<TProductInfoForm *>(Item()->Layers()->GetLayer()));
    else
      QCOMPARE(OverlayText(Item()), warning);
    QCOMPARE(Item()->QuantityEdit()->text(), typed);
    QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
  }

  // A failed sending: the product card goes, the busy overlay shows on the
  // item card (field read-only) and goes, then the error shows; the field is
  // editable and focused with its text selected, and Enter sends again.
  void failedSendingRetried()
  {
    {
      QMutexLocker lock(&fLock);
      fSendReplies << TRecordingServer::Status(500);
    }
    CHECKED(OpenItem());
    QPointer<TScannerLinkItemForm> item = Item();
    QStringList trace;
    bool readOnlyWhileBusy = false;
    item->Layers()->OnChange([&](TLayers *layers) {
      trace << Describe(layers);
      if (trace.last() == u"1:busy"_s)
        readOnlyWhileBusy = item->QuantityEdit()->isReadOnly();
    });
    CHECKED(Enter(item->QuantityEdit(), u"4"_s));
    Settle();

    QCOMPARE(trace, (QStringList{u"0:-"_s, u"1:busy"_s, u"0:-"_s, u"1:message"_s}));
    QVERIFY(readOnlyWhileBusy);
    QCOMPARE(Item(), item.data());
    QVERIFY2(OverlayText(item).contains(u"500"_s), qPrintable(OverlayText(item)));
    QVERIFY(item->QuantityEdit()->isEnabled());
    QVERIFY(!item->QuantityEdit()->isReadOnly());
    QTRY_COMPARE(QApplication::focusWidget(), item->QuantityEdit());
    QTRY_COMPARE(item->QuantityEdit()->selectedText(), u"4"_s);

    trace.clear();
    CHECKED(Enter(item->QuantityEdit(), QString()));
    Settle();
    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), u"PUT /scannerlink/U7/101 {\"Qty\":4}"_s,
                                      u"PUT /scannerlink/U7/101 {\"Qty\":4}"_s}));
    QVERIFY(item.isNull());
    QVERIFY(fForm->Layers()->IsEmpty());
    QCOMPARE(fForm->CodeEdit()->text(), QString());
  }

  // Only the item card on the screen's stack ends the task.
  void foreignFinishedIgnored()
  {
    CHECKED(OpenItem());
    QPointer<TScannerLinkItemForm> item = Item();
    QObject stranger;
    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(&stranger));
    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(fForm.data()));
    Settle();
    QCOMPARE(Item(), item.data());
    QCOMPARE(fForm->CodeEdit()->text(), u"P1"_s);

    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(item.data()));
    Settle();
    QVERIFY(item.isNull());
    QCOMPARE(fForm->CodeEdit()->text(), QString());
  }

  // The lookup's other outcomes stay on the screen.
  void lookupOutcomes_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("overlay");
    QTest::newRow("not found") << 404 << u"Not Found"_s;
    QTest::newRow("server error") << 500 << u"500"_s;
  }

  void lookupOutcomes()
  {
    QFETCH(int, status);
    QFETCH(QString, overlay);
    fServer->Enqueue("GET", "/product", TRecordingServer::Status(status));
    CHECKED(Enter(fForm->CodeEdit(), u"X9"_s));
    Settle();
    QVERIFY2(OverlayText(fForm).contains(overlay), qPrintable(OverlayText(fForm)));
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    QCOMPARE(fForm->CodeEdit()->selectedText(), u"X9"_s);
  }
};

int main(int argc, char *argv[])
{
  qputenv("LC_ALL", "de_DE.UTF-8");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  TScannerLinkTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_scannerlink.moc"
