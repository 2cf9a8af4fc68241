// Opening the purchase order line selection card: from creating the card for
// an order of N lines to its first picture on screen (pushed on a stack in a
// shown 360 by 720 window, laid out and painted), and closing it again.
//
// Target: under 300 ms for 1,000 lines in a Release build. Run headless:
//   QT_QPA_PLATFORM=offscreen bench_selectproduct
#include "events/uiqueue.h"
#include "screens/orders/selectproductform.h"
#include "shell/appsetup.h"
#include "shell/layers.h"
#include "web/webpurchaseorder.h"

#include <QApplication>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TWebPurchaseOrder MakeOrder(int lines)
{
  TWebPurchaseOrder order;
  order.PurchOrdNo = 5002;
  for (int i = 0; i < lines; ++i) {
    TWebPurchaseOrderLine line;
    line.Count = i + 1;
    line.PLUCode = 100000 + i;
    line.Descr1 = u"Product line number "_s + QString::number(i);
    line.Descr2 = u"Box of 12"_s;
    line.PackQty = TCurrency::FromInt(12);
    line.Qty = TCurrency::FromInt(10);
    order.Lines.push_back(line);
  }
  return order;
}

void BM_OpenSelectProduct(benchmark::State &state)
{
  const int lines = static_cast<int>(state.range(0));
  TWebPurchaseOrder order = MakeOrder(lines);

  QWidget window;
  window.resize(360, 720);
  auto *layout = new QVBoxLayout(&window);
  auto *container = new QWidget(&window);
  layout->addWidget(container);
  TLayers layers(container);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    state.SkipWithError("window not exposed");
    return;
  }

  for (auto _ : state) {
    auto *select = layers.Add(new TSelectProductForm(&window, order));
    // Lay out and paint what is in view now, as the first frame would.
    window.repaint();
    benchmark::DoNotOptimize(select->ListBox()->viewport()->grab());

    state.PauseTiming();
    layers.RemoveAll();
    TUiQueue::Drain();  // the release of the card
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_OpenSelectProduct)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetUpApplication(app);  // the program's style and style sheet
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
