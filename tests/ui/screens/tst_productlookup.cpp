// The Product Lookup screen and its product card, typed into like a scanner
// against a real local HTTP server.
#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "session.h"
#include "scan/gs1result.h"
#include "screens/productinfoform.h"
#include "shell/regional.h"
#include "screens/stock/productlookupform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "shop.h"
#include "web/webproduct.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using ScannerInput::Settle;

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

// What a card's label lines say, a line each, and the captions of the lines
// in the warning look.
QString LabelText(const TProductInfoForm *card)
{
  QStringList lines;
  for (const QLabel *line : card->ScanLabelLines())
    lines << line->text();
  return lines.join(u'\n');
}

QStringList Warned(const TProductInfoForm *card)
{
  QStringList captions;
  for (const QLabel *line : card->ScanLabelLines())
    if (line->property("warning").toBool())
      captions << line->text().section(u':', 0, 0);
  return captions;
}

}  // namespace

class TProductLookupTest : public QObject
{
  Q_OBJECT

private:
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  TShop *fShop = nullptr;                 // kept by fSession
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession; with a field for the focus to be somewhere else
  QPointer<TProductLookupForm> fForm;
  QStringList fTrace;

  QLineEdit *Code() const { return fForm->CodeEdit(); }

  void Scan(const QString &text)
  {
    Code()->clear();
    QTest::keyClicks(Code(), text);
    QTest::keyClick(Code(), Qt::Key_Return);
  }

  QString SentCode(int index) const
  {
    const TRecordingServer::TRequest request = fShop->Server().Requests().at(index);
    if (request.Path != "/product")
      return u"<path "_s + QString::fromUtf8(request.Path) + u'>';
    return QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
  }

private slots:
  void init()
  {
    fShop = fSession.Keep(std::make_unique<TShop>());
    GuiTest::ResetSettings(fShop->BaseURL());

    fHost = fSession.Open(GuiTest::TScreenHost::TField::Other);
    fForm = fHost->Layers()->Add(new TProductLookupForm(fHost->Window()));
    fForm->Layers()->OnChange([this](TLayers *layers) { fTrace << Describe(layers); });
    fHost->Show();
    QVERIFY(Code()->hasFocus());  // the screen starts with the focus in the code field
    fTrace.clear();
    fCapture.Clear();
  }

  void cleanup() { fSession.End(); }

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
    QTest::newRow("not found") << u"X9"_s << u"X9"_s << 404
                               << QStringList{u"0:-"_s, u"1:busy"_s, u"2:notfound"_s, u"1:notfound"_s}
                               << QList<TBeepType>{TBeepType::Bad};
    QTest::newRow("server error") << u"E1"_s << u"E1"_s << 500
                                  << QStringList{u"0:-"_s, u"1:busy"_s, u"0:-"_s, u"1:error"_s}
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

    fShop->Server().Enqueue("GET", "/product",
                            status == 200 ? TRecordingServer::Json(kProduct) : TRecordingServer::Status(status));
    QTest::keyClicks(Code(), typed);
    QCOMPARE(Code()->text(), sent);  // shown in capitals as typed
    QTest::keyClick(Code(), Qt::Key_Return);

    QTRY_COMPARE(fTrace, trace);
    TUiQueue::Drain();
    QCOMPARE(fTrace, trace);  // nothing after the outcome
    QCOMPARE(fCapture.Sounds, sounds);
    QCOMPARE(fShop->Server().RequestCount(), 1);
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
    fHost->Other()->setFocus();
    QVERIFY(!Code()->hasFocus());
    QTest::keyClick(Code(), Qt::Key_Return);
    QVERIFY(Code()->hasFocus());
    Settle();
    QCOMPARE(fShop->Server().RequestCount(), 0);
    QVERIFY(fTrace.isEmpty());
    QVERIFY(fCapture.Sounds.isEmpty());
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
    fShop->Server().Enqueue("GET", "/product", TRecordingServer::Json(kProduct));
    Scan(u"A1"_s);
    QTRY_COMPARE(fTrace.size(), 4);
    TUiQueue::Drain();
    QPointer<TScreen> firstCard = fForm->Layers()->GetLayer();
    QVERIFY(qobject_cast<TProductInfoForm *>(firstCard));

    fTrace.clear();
    fShop->Server().Enqueue("GET", "/product", TRecordingServer::Status(404));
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
    auto *otherScreen = new TProductLookupForm(fHost->Window());
    QStringList otherTrace;
    otherScreen->Layers()->OnChange([&](TLayers *layers) { otherTrace << Describe(layers); });

    const QObject *sender = fForm.data();
    std::atomic<bool> ended{false};
    auto watch = Bus().Subscribe<IBusyEvent>(
      TDeliveryMode::Sync, std::function<void(const TEventPtr<IBusyEvent> &)>([&](const TEventPtr<IBusyEvent> &event) {
        if (event->Sender() == sender && !event->Value())
          ended = true;
      }));
    TRecordingServer::TReply reply = TRecordingServer::Json(kProduct);
    reply.DelayMs = 300;
    fShop->Server().Enqueue("GET", "/product", reply);
    Scan(u"A1"_s);
    QTRY_COMPARE(fShop->Server().RequestCount(), 1);

    fHost->Layers()->RemoveAll();
    TUiQueue::Drain();
    QVERIFY(fForm.isNull());

    QTRY_VERIFY(ended.load());
    Settle();
    Bus().Unsubscribe(watch);

    QVERIFY(otherTrace.isEmpty());
    QVERIFY(fCapture.Sounds.isEmpty());
    const QList<QWidget *> shown = fHost->Window()->findChildren<QWidget *>(u"BodyLayout"_s);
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
    Settle();
    QVERIFY(fTrace.isEmpty());
    QVERIFY(fCapture.Sounds.isEmpty());
    QCOMPARE(fShop->Server().RequestCount(), 0);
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
      product.Stock.push_back(
        {f[0], TCurrency::FromJsonNumber(f[1].toStdString()), TCurrency::FromJsonNumber(f[2].toStdString())});
    }
    Config().SetBranchCode(branch);
    TProductInfoForm card(fHost->Window(), product);
    QCOMPARE(card.StockCodeLabel()->text(), u"A100"_s);
    QCOMPARE(card.Descr1Label()->text(), u"Blue Pen"_s);
    QCOMPARE(card.Descr2Label()->text(), QString());
    QCOMPARE(card.CostPriceLabel()->text(), cost);
    QCOMPARE(card.StockLevelLabel()->text(), level);
    QCOMPARE(card.RetailPriceLabel()->text(), u"1.999,50"_s + kNbsp + u"€"_s);
    QCOMPARE(card.WebPriceLabel()->text(), u"-2,00"_s + kNbsp + u"€"_s);
    QVERIFY(card.Caption().isEmpty());
  }

  // A GS1 label: the GTIN is looked up (Ctrl+] typed as the separator, as a
  // scanner in keyboard mode sends it), and the card shows what the label
  // said, a date already past marked, any other element under GS1's data
  // title. The next plain scan shows no label.
  void gs1Label()
  {
    fShop->SetProduct(u"5012345678900"_s, kProduct);
    fShop->SetProduct(u"SC-1"_s, kProduct);
    QTest::keyClicks(Code(), u"]C1010501234567890010AB-12"_s);
    QTest::keyClick(Code(), Qt::Key_BracketRight, Qt::ControlModifier);
    QTest::keyClicks(Code(), u"1520010117491231310300125021S7"_s);
    QTest::keyClick(Code(), Qt::Key_BracketRight, Qt::ControlModifier);
    QTest::keyClicks(Code(), u"424380"_s);
    QTest::keyClick(Code(), Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<TProductInfoForm *>(fForm->Layers()->GetLayer()));
    Settle();
    QCOMPARE(SentCode(0), u"5012345678900"_s);
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});

    auto *card = qobject_cast<TProductInfoForm *>(fForm->Layers()->GetLayer());
    const QLocale &locale = TRegional::Locale();
    QCOMPARE(LabelText(card),
             u"Lot: AB-12\nSerial: S7\nBest Before: "_s + locale.toString(QDate(2020, 1, 1), QLocale::ShortFormat) +
               u" (Past)\nExpiry: "_s + locale.toString(QDate(2049, 12, 31), QLocale::ShortFormat) +
               u"\nNet Weight kg: 1,250\nCOUNTRY - PROCESS.: 380"_s);
    QVERIFY(card->ScanLabelBox()->isVisibleTo(card));
    QCOMPARE(Warned(card), QStringList{u"Best Before"_s});

    ScannerInput::Enter(Code(), u"SC-1"_s);
    QTRY_COMPARE(fShop->Server().RequestCount(), 2);
    Settle();
    card = qobject_cast<TProductInfoForm *>(fForm->Layers()->GetLayer());
    QVERIFY(card);
    QCOMPARE(SentCode(1), u"SC-1"_s);
    QVERIFY(!card->ScanLabelBox()->isVisibleTo(card));
  }

  // The dates that run out (best before, sell by, use by) are marked when
  // they lie before today, in the warning look; today itself is not past,
  // and a production or packaging date is past by nature.
  void pastDates_data()
  {
    QTest::addColumn<QString>("ai");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("past");
    const QDate today(2030, 6, 15);
    QTest::newRow("best before, yesterday") << u"15"_s << today.addDays(-1) << true;
    QTest::newRow("best before, today") << u"15"_s << today << false;
    QTest::newRow("best before, tomorrow") << u"15"_s << today.addDays(1) << false;
    QTest::newRow("sell by, past") << u"16"_s << today.addMonths(-2) << true;
    QTest::newRow("use by, past") << u"17"_s << today.addYears(-1) << true;
    QTest::newRow("use by, ahead") << u"17"_s << today.addYears(1) << false;
    QTest::newRow("production date") << u"11"_s << today.addYears(-1) << false;
    QTest::newRow("packaging date") << u"13"_s << today.addDays(-3) << false;
  }

  void pastDates()
  {
    QFETCH(QString, ai);
    QFETCH(QDate, date);
    QFETCH(bool, past);
    const QDate real = TProductInfoForm::SetToday(QDate(2030, 6, 15));
    TGs1Result label;
    label.IsGs1 = true;
    label.Elements.push_back({u"01"_s, u"05012345678900"_s, u"GTIN"_s, std::nullopt, {}});
    label.Elements.push_back({ai, date.toString(u"yyMMdd"_s), u"DATE"_s, date, {}});
    TWebProduct product;
    TProductInfoForm card(fHost->Window(), product, &label);
    TProductInfoForm::SetToday(real);

    const QList<QLabel *> lines = card.ScanLabelLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0]->property("warning").toBool(), past);
    QCOMPARE(lines[0]->text().endsWith(u" (Past)"_s), past);
    QCOMPARE(lines[0]->textFormat(), Qt::PlainText);
  }

  // A label that names no product or cannot be read: its warning with the
  // Bad sound, nothing sent, the scan selected so the next one replaces it.
  void gs1Warning_data()
  {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("warning");
    QTest::newRow("pallet label") << u"(00)106141411234567897"_s
                                  << u"Pallet Label 106141411234567897, Scan A Product"_s;
    QTest::newRow("check digit") << u"]C10105012345678901"_s << u"Invalid GS1 Code: Wrong Check Digit In (01)"_s;
    QTest::newRow("cut short") << u"]D2010501234567"_s << u"Invalid GS1 Code: (01) Is Cut Short"_s;
    QTest::newRow("unknown AI") << u"]C1010501234567890014123456"_s << u"Invalid GS1 Code: Unknown AI (14…)"_s;
  }

  void gs1Warning()
  {
    QFETCH(QString, scanned);
    QFETCH(QString, warning);
    ScannerInput::Enter(Code(), scanned);
    Settle();
    QCOMPARE(GuiTest::OverlayText(fForm->Layers()), warning);
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Bad});
    QCOMPARE(fShop->Server().RequestCount(), 0);
    QVERIFY(Code()->hasFocus());
    QCOMPARE(Code()->selectedText(), scanned);
  }
};

TARNSCAN_GUI_TEST_MAIN_LOCALE(TProductLookupTest, "de_DE")

#include "tst_productlookup.moc"
