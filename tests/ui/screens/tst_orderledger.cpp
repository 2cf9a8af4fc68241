// The running totals of an open order, shared by the pool tasks that book
// and the screens that show them.
#include "screens/orders/orderledger.h"
#include "values/earithmeticerror.h"
#include "web/webpickinglist.h"
#include "web/webpurchaseorder.h"

#include <QObject>
#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TCurrency Qty(const char *text)
{
  return TCurrency::FromJsonNumber(text);
}

// A picking list from (PLU, Qty, Picked) lines.
std::shared_ptr<TWebPickingList> List(std::initializer_list<std::tuple<qint32, const char *, const char *>> lines)
{
  auto list = std::make_shared<TWebPickingList>();
  list->PickNo = 7;
  for (const auto &[plu, qty, picked] : lines)
    list->Lines.push_back({plu, Qty(qty), Qty(picked)});
  return list;
}

TWebPurchaseOrderLine OrderLine(qint32 count, qint32 plu, const char *qty, const char *delivered, const char *delivery)
{
  TWebPurchaseOrderLine line;
  line.Count = count;
  line.PLUCode = plu;
  line.Qty = Qty(qty);
  line.Delivered = Qty(delivered);
  line.Delivery = Qty(delivery);
  line.PackQty = Qty("12");
  return line;
}

}  // namespace

class TOrderLedgerTest : public QObject
{
  Q_OBJECT

private slots:
  // Bookings of one line from several pool threads at once: none is lost.
  void concurrentAdditionsAreNotLost()
  {
    TOrderLedger ledger(List({{101, "1", "0"}}));
    constexpr int kThreads = 4;
    constexpr int kAdds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&ledger, t] {
        for (int i = 0; i < kAdds; ++i)
          ledger.Add(0, TCurrency::FromInt(t % 2 == 0 ? 3 : -1));
      });
    for (std::thread &thread : threads)
      thread.join();
    QCOMPARE(ledger.Total(0), TCurrency::FromInt(kAdds * (3 + 3 - 1 - 1)));
  }

  // A booking learns the total before it from the update itself; a sum
  // beyond the range changes nothing.
  void totalBeforeThisBooking()
  {
    TOrderLedger ledger(List({{101, "10", "2"}, {102, "5", "0"}}));
    QCOMPARE(ledger.Add(0, Qty("1.5")), Qty("2"));
    QCOMPARE(ledger.Add(0, Qty("1")), Qty("3.5"));
    QCOMPARE(ledger.Set(1, Qty("4")), TCurrency());
    QCOMPARE(ledger.Set(1, Qty("6")), Qty("4"));
    QCOMPARE(ledger.Total(0), Qty("4.5"));

    ledger.Set(1, TCurrency::FromScaled(INT64_MAX - 1));
    QVERIFY_THROWS_EXCEPTION(EArithmeticError, ledger.Add(1, Qty("1")));
    QCOMPARE(ledger.Total(1), TCurrency::FromScaled(INT64_MAX - 1));
  }

  // What is left of a product over all its lines; a line picked beyond its
  // quantity makes up for no other line.
  void leftOfProductAcrossLines_data()
  {
    QTest::addColumn<qint32>("plu");
    QTest::addColumn<QString>("left");
    QTest::newRow("three lines, one over-picked, one done") << 101 << u"3"_s;
    QTest::newRow("one line") << 102 << u"2.5"_s;
    QTest::newRow("fully picked") << 103 << u"0"_s;
    QTest::newRow("not on the list") << 999 << u"0"_s;
  }

  void leftOfProductAcrossLines()
  {
    QFETCH(qint32, plu);
    QFETCH(QString, left);
    TOrderLedger ledger(
      List({{101, "5", "2"}, {102, "3", "0.5"}, {101, "4", "6"}, {103, "1", "1"}, {101, "1", "0.5"}}));
    // 101: 3 left on the first line, none on the over-picked one; the last
    // line's 0.5 is picked now.
    ledger.Add(4, Qty("0.5"));
    QCOMPARE(ledger.LeftOfProduct(plu), Qty(left.toLatin1().constData()));
    QCOMPARE(ledger.LinesToGo(), 2);
    QVERIFY(!ledger.AllPicked());
  }

  // A purchase order line has done what was delivered before and in this
  // delivery.
  void purchaseOrderCountsWhatCameBefore()
  {
    auto order = std::make_shared<TWebPurchaseOrder>();
    order->PurchOrdNo = 5002;
    order->Lines = {OrderLine(3, 101, "10", "8", "0"), OrderLine(4, 202, "2", "0", "2")};
    TOrderLedger ledger(order);
    QCOMPARE(ledger.OrderNo(), 5002);
    QCOMPARE(ledger.LinesToGo(), 1);
    QCOMPARE(ledger.LeftOfProduct(101), Qty("2"));
    ledger.Set(0, Qty("2"));
    QVERIFY(ledger.AllPicked());
  }

  // A fresh copy of the order goes into the very line records the cards
  // point at, matched by what names a line, not by its position.
  void refreshInPlace()
  {
    auto list = List({{101, "5", "0"}, {102, "3", "0"}, {101, "4", "1"}});
    TOrderLedger ledger(list);
    std::vector<const TWebPickingListLine *> lines;
    for (const TWebPickingListLine &line : list->Lines)
      lines.push_back(&line);

    auto fresh = List({{102, "3", "1"}, {101, "5", "2"}, {101, "6", "4"}});
    QVERIFY(ledger.Refresh(*fresh));
    for (int i = 0; i < 3; ++i)
      QCOMPARE(&ledger.PickingListLine(i), lines[size_t(i)]);
    QCOMPARE(list->Lines[0].Picked, Qty("2"));
    QCOMPARE(list->Lines[1].Picked, Qty("1"));
    QCOMPARE(list->Lines[2].Qty, Qty("6"));
    QCOMPARE(ledger.Total(0), Qty("2"));
    QCOMPARE(ledger.Total(1), Qty("1"));
    QCOMPARE(ledger.Total(2), Qty("4"));
    QCOMPARE(ledger.LeftOfProduct(101), Qty("5"));

    // A line gone from the server keeps what it had; the others are taken.
    auto shorter = List({{101, "5", "3"}, {102, "3", "3"}});
    QVERIFY(!ledger.Refresh(*shorter));
    QCOMPARE(ledger.Total(0), Qty("3"));
    QCOMPARE(ledger.Total(1), Qty("3"));
    QCOMPARE(ledger.Total(2), Qty("4"));
  }

  // A copy fetched before a booking of the order was taken is older than
  // the ledger: it changes nothing. The forms that show the order hear of
  // a refresh that did change it, while they live.
  void refreshOvertakenByABooking()
  {
    auto list = List({{101, "5", "0"}});
    TOrderLedger ledger(list);
    int shown = 0;
    auto card = std::make_unique<QObject>();
    ledger.OnRefreshed(card.get(), [&shown] { ++shown; });

    const quint64 fetched = ledger.Changes();
    ledger.Add(0, Qty("2"));  // booked after the fetch came
    QVERIFY(!ledger.Refresh(*List({{101, "5", "1"}}), fetched));
    QCOMPARE(ledger.Total(0), Qty("2"));
    QCOMPARE(list->Lines[0].Picked, Qty("0"));
    QCOMPARE(shown, 0);

    QVERIFY(ledger.Refresh(*List({{101, "5", "3"}}), ledger.Changes()));
    QCOMPARE(ledger.Total(0), Qty("3"));
    QCOMPARE(shown, 1);
    card.reset();
    QVERIFY(ledger.Refresh(*List({{101, "5", "4"}})));
    QCOMPARE(shown, 1);
  }

  void refreshMatchesOrderLinesByNumber()
  {
    auto order = std::make_shared<TWebPurchaseOrder>();
    order->Lines = {OrderLine(3, 101, "10", "8", "0"), OrderLine(4, 202, "2", "0", "0")};
    TOrderLedger ledger(order);
    const TWebPurchaseOrderLine *first = &order->Lines[0];

    TWebPurchaseOrder fresh;
    fresh.Lines = {OrderLine(4, 202, "2", "0", "1"), OrderLine(3, 101, "12", "8", "2")};
    QVERIFY(ledger.Refresh(fresh));
    QCOMPARE(&ledger.PurchaseOrderLine(0), first);
    QCOMPARE(first->Qty, Qty("12"));
    QCOMPARE(ledger.Total(0), Qty("2"));
    QCOMPARE(ledger.Total(1), Qty("1"));
    QVERIFY(!ledger.Refresh(*List({{101, "1", "0"}})));  // not this kind of order
  }

  // The ledger keeps the order (and whatever owns it) alive.
  void keepsTheOrderAlive()
  {
    auto list = List({{101, "1", "0"}});
    std::weak_ptr<TWebPickingList> watch = list;
    auto ledger = std::make_shared<TOrderLedger>(std::move(list));
    QVERIFY(!watch.expired());
    ledger.reset();
    QVERIFY(watch.expired());
  }
};

QTEST_GUILESS_MAIN(TOrderLedgerTest)

#include "tst_orderledger.moc"
