// Bookings the real development server refuses, shown in its own words: the
// error overlay and the outcome line say "HTTP Error <code> <reason>" and
// the reason from the server's answer, the same sentence in both.
#include "devserverprocess.h"
#include "guitestmain.h"
#include "session.h"

#include "screens/stock/locatestockform.h"
#include "screens/stock/locatestockitemform.h"
#include "screens/stock/locatestockitemqtyform.h"
#include "screens/stock/scannerlinkform.h"
#include "screens/stock/scannerlinkitemform.h"
#include "shell/layers.h"
#include "shell/outcomeline.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using ScannerInput::Enter;
using ScannerInput::Settle;

namespace {

// A product of the demo shop (PN101 Ballpoint Pen Blue, PLU 1001).
const QString kProduct = u"0012345001079"_s;

}  // namespace

class TServerReasonsTest : public QObject
{
  Q_OBJECT

private:
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession

  // The refusal as the overlay on `card` and the task's outcome line show
  // it; both match `reason` (a pattern of the sentence after the status).
  void CheckRefusal(TScanForm *task, TScanForm *card, const QString &status, const QString &reason)
  {
    const QString overlay = GuiTest::OverlayText(card->Layers());
    const QRegularExpression said(u"^HTTP Error "_s + status + u" \\S[^:]*: "_s + reason + u'$');
    QVERIFY2(said.match(overlay).hasMatch(), qPrintable(overlay));
    TOutcomeLine *line = task->OutcomeLine();
    QVERIFY(line && line->HasOutcome());
    QCOMPARE(line->Kind(), TOutcomeKind::Refused);
    QCOMPARE(line->Sentence(), u"Not booked: "_s + overlay);
    QCOMPARE(fCapture.Sounds.count(TBeepType::Bad), 1);
  }

private slots:
  void init()
  {
    auto *server = fSession.Keep(std::make_unique<TDevServerProcess>());
    QVERIFY2(server->Start({u"--auth"_s, u"none"_s}), qPrintable(TDevServerProcess::Program()));
    GuiTest::ResetSettings(server->BaseURL());
    fHost = fSession.Open();
  }

  void cleanup() { fSession.End(); }

  // Locate Stock: In to a location the server does not know (422), Out of
  // more than the location holds (409).
  void locateStock_data()
  {
    QTest::addColumn<bool>("out");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown location") << false << u"Z99-99"_s << u"1"_s << u"422"_s
                                      << u"Location Z99-99 does not exist"_s;
    QTest::newRow("more than held")
      << true << u"A01-01"_s << u"100000"_s << u"409"_s
      << u"Location A01-01 holds \\d+(\\.\\d+)? of product 1001: cannot take away 100000"_s;
  }

  void locateStock()
  {
    QFETCH(bool, out);
    QFETCH(QString, location);
    QFETCH(QString, quantity);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    QPointer<TLocateStockForm> form = fHost->Open(new TLocateStockForm(fHost->Window()));
    QTRY_COMPARE(QApplication::focusWidget(), form->CodeEdit());
    if (out)
      QTest::mouseClick(form->OutLayout(), Qt::LeftButton);
    CHECKED(Enter(form->CodeEdit(), kProduct));
    QTRY_VERIFY(GuiTest::Top<TLocateStockItemForm>(form->Layers()));
    auto *locationCard = GuiTest::Top<TLocateStockItemForm>(form->Layers());
    CHECKED(Enter(locationCard->LocationEdit(), location));
    QTRY_VERIFY(GuiTest::Top<TLocateStockItemQtyForm>(locationCard->Layers()));
    auto *quantityCard = GuiTest::Top<TLocateStockItemQtyForm>(locationCard->Layers());
    fCapture.Clear();
    CHECKED(Enter(quantityCard->QuantityEdit(), quantity));
    QTRY_VERIFY(!GuiTest::OverlayText(quantityCard->Layers()).isEmpty());
    Settle();
    CheckRefusal(form, quantityCard, status, reason);
  }

  // Scanner Link: taking 100 off a scanner list that holds none (409).
  void scannerLink()
  {
    QPointer<TScannerLinkForm> form = fHost->Open(new TScannerLinkForm(fHost->Window()));
    QTRY_COMPARE(QApplication::focusWidget(), form->CodeEdit());
    CHECKED(Enter(form->CodeEdit(), kProduct));
    QTRY_VERIFY(GuiTest::Top<TScannerLinkItemForm>(form->Layers()));
    auto *item = GuiTest::Top<TScannerLinkItemForm>(form->Layers());
    QTRY_COMPARE(QApplication::focusWidget(), item->QuantityEdit());
    fCapture.Clear();
    CHECKED(Enter(item->QuantityEdit(), u"-100"_s));
    QTRY_VERIFY(!GuiTest::OverlayText(item->Layers()).isEmpty());
    Settle();
    CheckRefusal(form, item, u"409"_s, u"The scanner list of U7 holds 0 of product 1001: cannot take away 100"_s);
  }
};

TARNSCAN_GUI_TEST_MAIN(TServerReasonsTest)

#include "tst_serverreasons.moc"
