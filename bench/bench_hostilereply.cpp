// Peak memory of the client reading the worst replies a hostile server can
// send within the reply size cap (16 MiB of tiny list items or values), next
// to a real picking list of 100,000 lines. Each reply comes from a local HTTP
// server on 127.0.0.1 through the real client, as in the program.
//
// The counter "peak_MiB" is the process's resident high-water mark during
// one read, above what was resident before it (the mark is reset through
// /proc/self/clear_refs before each read). It includes the reply's own
// buffers (the engine's body, the server's copy in this process), so run one
// benchmark per process for figures that do not depend on what ran before:
//
//   build/bin/bench_hostilereply --benchmark_filter='^BM_PickingList_EmptyLines/'
//
// "failed" counts the reads that ended in an error (the list-item limit).
#include "web/webclientengine.h"
#include "web/webmobileclient.h"
#include "web/webrecords.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// A "VmRSS:"-style line of /proc/self/status, in KiB.
long StatusKiB(const std::string &name)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0)
      return std::stol(line.substr(name.size()));
  }
  return 0;
}

void ResetPeak()
{
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The list `[item,item,...]` filling what is left of the size cap after
// `head` and `tail`.
std::string FillCap(const std::string &head, const std::string &item, const std::string &tail)
{
  const std::size_t room = TWebClientEngine::kMaxReplyBytes - head.size() - tail.size() - 2;
  const std::size_t count = (room + 1) / (item.size() + 1);
  std::string out = head + '[';
  out.reserve(TWebClientEngine::kMaxReplyBytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0)
      out += ',';
    out += item;
  }
  return out + ']' + tail;
}

std::string RealPickingList()
{
  std::string out = R"({"Response":{"PICKNO":7,"Line":[)";
  for (int i = 0; i < 100000; ++i) {
    if (i > 0)
      out += ',';
    out += R"({"PLUCode":)" + std::to_string(100000 + i) + R"(,"Qty":12.5,"Picked":)" + std::to_string(i % 7) + ".25}";
  }
  return out + "]}}";
}

// One server for the run, answering every request with the body set last.
class TReplyServer
{
public:
  TReplyServer()
  {
    fServer.Get(
      ".*", [this](const httplib::Request &, httplib::Response &res) { res.set_content(*fBody, "application/json"); });
    fServer.Put(
      ".*", [this](const httplib::Request &, httplib::Response &res) { res.set_content(*fBody, "application/json"); });
    // Listening once bound: a request made before the thread accepts waits
    // in the backlog.
    fPort = fServer.bind_to_any_port("127.0.0.1");
    fThread = std::thread([this] { fServer.listen_after_bind(); });
  }
  ~TReplyServer()
  {
    fServer.stop();
    fThread.join();
  }
  void SetBody(std::shared_ptr<const std::string> body) { fBody = std::move(body); }
  QString BaseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPort); }

private:
  httplib::Server fServer;
  std::thread fThread;
  int fPort = 0;
  std::shared_ptr<const std::string> fBody;
};

TReplyServer &Server()
{
  static TReplyServer server;
  return server;
}

void MeasureRead(benchmark::State &state, const std::string &body, const std::function<void(IWebMobileClient &)> &read)
{
  Server().SetBody(std::make_shared<const std::string>(body));
  TWebMobileClient client(Server().BaseURL(), QStringLiteral("bench"), QStringLiteral("pw"));
  long peak = 0;
  int failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    state.ResumeTiming();
    try {
      read(client);
    } catch (const std::exception &) {
      ++failures;
    }
    state.PauseTiming();
    peak = std::max(peak, StatusKiB("VmHWM:") - before);
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = double(peak) / 1024.0;
  state.counters["failed"] = failures;
  state.SetBytesProcessed(state.iterations() * std::int64_t(body.size()));
}

void BM_PickingList_EmptyLines(benchmark::State &state)
{
  static const std::string body = FillCap(R"({"Response":{"PICKNO":7,"Line":)", "{}", "}}");
  MeasureRead(state, body, [](IWebMobileClient &client) { client.GetPickingList(7); });
}

void BM_PickingList_RealLines(benchmark::State &state)
{
  static const std::string body = RealPickingList();
  MeasureRead(state, body, [](IWebMobileClient &client) { client.GetPickingList(7); });
}

void BM_Product_EmptyStockRows(benchmark::State &state)
{
  static const std::string body = FillCap(R"({"PLUCODE":1,"Stock":)", "{}", "}");
  MeasureRead(state, body, [](IWebMobileClient &client) { client.GetProduct(QStringLiteral("A")); });
}

void BM_PickingReport_Values(benchmark::State &state)
{
  static const std::string body = FillCap(R"({"Result":{"Code":0},"X":)", "0", "}");
  MeasureRead(state, body, [](IWebMobileClient &client) {
    client.DeliverPickingListLine(7, 42, TCurrency::FromInt(1), QStringLiteral("A01"));
  });
}

void BM_PickingReport_Nested(benchmark::State &state)
{
  static const std::string body = [] {
    const std::size_t depth = (TWebClientEngine::kMaxReplyBytes - 64) / 2;
    return R"({"Result":{"Code":0},"X":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  }();
  MeasureRead(state, body, [](IWebMobileClient &client) {
    client.DeliverPickingListLine(7, 42, TCurrency::FromInt(1), QStringLiteral("A01"));
  });
}

}  // namespace

BENCHMARK(BM_PickingList_EmptyLines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickingList_RealLines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Product_EmptyStockRows)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickingReport_Values)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickingReport_Nested)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
