// Scan-to-card latency of the Product Lookup screen.
//
// From the Enter key released in CodeEdit to the product card on the screen's
// stack with the busy overlay gone, over 1,000 scans against an in-process
// HTTP server (cpp-httplib, ephemeral port on 127.0.0.1). Beside each scan the
// same GET is made with libcurl alone on a kept-alive connection: the floor,
// what the network and the server cost without the program. The overhead is
// the program's share: event posts, the pool task, the request runner, the
// JSON reading, the overlays and the card.
//
// Prints median and p99 of the scan, the floor and the overhead (per-scan
// difference). Sounds are dropped (they play after the card, outside the
// measured span). Run a Release build:
//   QT_QPA_PLATFORM=offscreen build-rel/bin/bench_scantocard [scans]
#include "events/client.h"
#include "events/uiqueue.h"
#include "screens/productinfoform.h"
#include "screens/stock/productlookupform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"

#include <curl/curl.h>
#include <httplib.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const char *const kProduct =
  R"({"PLUCODE":123,"STOCKCODE":"SC-1","DESCR_1":"Garden hose","DESCR_2":"25 m","COSTPRICE":12.5,)"
  R"("SELLPRICE":19.99,"WEBPRICE":18,"Stock":[{"BRANCHCODE":"B1","COSTPRICE":12.25,"STOCKLEVEL":7},)"
  R"({"BRANCHCODE":"B2","COSTPRICE":12.3,"STOCKLEVEL":-1.5}],"Barcode":[{"PLUCODE":123,)"
  R"("BARCODE":"4006381333931","QTY":1,"PRICE":19.99}],"ReorderCode":[{"PLUCODE":123,)"
  R"("REORDERCODE":"SUP-9","COSTPRICE":11}]})";

size_t Collect(char *data, size_t size, size_t count, void *target)
{
  static_cast<std::string *>(target)->append(data, size * count);
  return size * count;
}

double Percentile(std::vector<double> values, double p)
{
  std::sort(values.begin(), values.end());
  const size_t index =
    std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[index];
}

void Report(const char *name, const std::vector<double> &values)
{
  std::printf("%-22s median %8.3f ms   p99 %8.3f ms\n", name, Percentile(values, 0.5), Percentile(values, 0.99));
}

}  // namespace

int main(int argc, char *argv[])
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  const int scans = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  const int warmup = 30;

  httplib::Server server;
  // The reply goes out in two writes (headers, body). Without TCP_NODELAY the
  // second waits for the client's delayed ACK (40 ms on Linux) whenever the
  // kernel's heuristics delay it, which would measure the test server, not
  // the program.
  server.set_tcp_nodelay(true);
  server.Get("/product", [](const httplib::Request &, httplib::Response &response) {
    response.set_content(kProduct, "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serverThread([&] { server.listen_after_bind(); });
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  Config().SetServerAddress(QString::fromStdString(base));
  Config().SetBranchCode(QStringLiteral("B1"));
  TClient::Reset();
  TBeeper::SetDebuggerCheck([] { return true; });  // no sounds

  QWidget window;
  window.resize(360, 720);
  auto *container = new QWidget(&window);
  (new QVBoxLayout(&window))->addWidget(container);
  TLayers mainLayers(container);
  auto *form = mainLayers.Add(new TProductLookupForm(&window));
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) {
    std::fprintf(stderr, "window not active\n");
    return 1;
  }
  TUiQueue::Drain();

  bool done = false;
  Clock::time_point end;
  form->Layers()->OnChange([&](TLayers *layers) {
    if (!done && qobject_cast<TProductInfoForm *>(layers->GetLayer()) && !layers->Contains(form->BusyForm())) {
      end = Clock::now();
      done = true;
    }
  });
  QLineEdit *code = form->CodeEdit();
  QTest::keyClicks(code, QStringLiteral("4006381333931"));

  // The floor: the same GET with libcurl alone, connection kept alive.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL *curl = curl_easy_init();
  const std::string url = base + "/product?code=4006381333931&embed=stock%2Cbarcode%2Creordercode";
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);

  std::vector<double> scan, floor, overhead;
  for (int i = 0; i < warmup + scans; ++i) {
    // One scan: Enter released in the code field, until the card shows and
    // the busy overlay has gone.
    done = false;
    QTest::keyPress(code, Qt::Key_Return);
    const Clock::time_point start = Clock::now();
    QTest::keyRelease(code, Qt::Key_Return);
    while (!done)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double scanMs = std::chrono::duration<double, std::milli>(end - start).count();
    TUiQueue::Drain();  // focus, selection and releases: after the span

    body.clear();
    const Clock::time_point curlStart = Clock::now();
    const CURLcode rc = curl_easy_perform(curl);
    const double curlMs = std::chrono::duration<double, std::milli>(Clock::now() - curlStart).count();
    if (rc != CURLE_OK || body.size() < 10) {
      std::fprintf(stderr, "curl failed: %s\n", curl_easy_strerror(rc));
      return 1;
    }
    if (i >= warmup) {
      scan.push_back(scanMs);
      floor.push_back(curlMs);
      overhead.push_back(scanMs - curlMs);
    }
  }

  std::printf("scan-to-card over %d scans (after %d warm-up scans)\n", scans, warmup);
  Report("scan to card", scan);
  Report("libcurl GET (floor)", floor);
  Report("overhead (per scan)", overhead);
  std::printf("%-22s %8.3f ms (median scan - median floor)\n", "overhead of medians",
              Percentile(scan, 0.5) - Percentile(floor, 0.5));

  curl_easy_cleanup(curl);
  curl_global_cleanup();
  mainLayers.RemoveAll();
  TUiQueue::Drain();
  TClient::Reset();
  server.stop();
  serverThread.join();
  return 0;
}
