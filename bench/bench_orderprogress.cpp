// The list of lines of an open order under the product scan field, for a list
// of N lines: filling it (what every stack change of the product scan screen
// does) and a name arriving from a background fetch (the rows in view painted
// again), each up to the next picture on screen in a shown 360 by 720 window.
//
// Targets: filling 100,000 lines under 50 ms; a name's arrival as cheap for
// 100,000 lines as for 200 (only the rows in view are painted again). Both
// include painting the window and grabbing the list's picture. Run headless:
//   QT_QPA_PLATFORM=offscreen bench_orderprogress
#include "screens/orders/orderprogresslist.h"
#include "shell/appsetup.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::vector<TOrderProgressRow> Rows(int lines)
{
  std::vector<TOrderProgressRow> rows;
  rows.reserve(static_cast<size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    const qint32 plu = 100000 + i;
    rows.push_back({QString::number(plu), QString(), TCurrency::FromInt(i % 3), TCurrency::FromInt(5), plu});
  }
  return rows;
}

struct TShownList
{
  QWidget Window;
  TOrderProgressList *List = nullptr;
  int Named = 0;  // products named so far: PLU codes below 100000 + Named

  TShownList()
  {
    Window.resize(360, 720);
    auto *layout = new QVBoxLayout(&Window);
    List = new TOrderProgressList(&Window);
    layout->addWidget(List);
    List->SetNames([this](qint32 plu) -> std::optional<TOrderProgressList::TName> {
      if (plu >= 100000 + Named)
        return std::nullopt;
      return TOrderProgressList::TName{u"S"_s + QString::number(plu), u"Product line number "_s + QString::number(plu)};
    });
    Window.show();
  }
  bool Exposed() { return QTest::qWaitForWindowExposed(&Window); }
  void Paint()
  {
    Window.repaint();
    benchmark::DoNotOptimize(List->View()->viewport()->grab());
  }
};

void BM_FillProgress(benchmark::State &state)
{
  const int lines = static_cast<int>(state.range(0));
  TShownList shown;
  if (!shown.Exposed()) {
    state.SkipWithError("window not exposed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TOrderProgressRow> rows = Rows(lines);
    state.ResumeTiming();
    shown.List->SetRows(u"%1 lines to pick"_s.arg(lines), std::move(rows));
    shown.Paint();
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_FillProgress)->Arg(200)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NameArrives(benchmark::State &state)
{
  const int lines = static_cast<int>(state.range(0));
  TShownList shown;
  if (!shown.Exposed()) {
    state.SkipWithError("window not exposed");
    return;
  }
  shown.List->SetRows(u"%1 lines to pick"_s.arg(lines), Rows(lines));
  shown.Paint();
  for (auto _ : state) {
    shown.Named = (shown.Named + 1) % 50;
    shown.List->NamesChanged();
    shown.Paint();
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_NameArrives)->Arg(200)->Arg(100000)->Unit(benchmark::kMillisecond);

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
