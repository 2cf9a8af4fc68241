// A dead spot with the real limits: the timeline of an outage as the request
// runner lives it, and how long each kind of failure holds the request lock.
//
// Outage: the server (cpp-httplib, ephemeral port on 127.0.0.1) takes the
// requests and answers none of them for 25 s (requests arrive, no answer
// leaves). A lookup starts at the beginning of the outage; 15 s in, a lookup
// and a booking are tried; at 25 s the server answers again. Printed: when
// the lookup gave up, when the terminal went offline, how long the refusals
// at 15 s took and whether anything was sent, each probe (start, from the
// server's side), when the terminal was online again, and how long the next
// lookup took.
//
// Then the give-up time of a booking to a silent server, of a connect to a
// port that takes no connection, and of a read whose answer trickles at
// 2 bytes a second.
//
// No settings or secrets are touched (the client is made directly). Takes
// about a minute and a half:
//   build/bin/bench_outage
#include "events/client.h"
#include "events/connectionstate.h"
#include "events/notsent.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "values/currency.h"
#include "web/iwebmobileclient.h"
#include "web/webclienterror.h"
#include "web/webmobileclient.h"
#include "web/webproduct.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point gStart;

double Seconds(Clock::time_point t = Clock::now())
{
  return std::chrono::duration<double>(t - gStart).count();
}

std::string Outcome(const std::exception_ptr &failure)
{
  try {
    if (failure)
      std::rethrow_exception(failure);
    return "answered";
  } catch (const std::exception &e) {
    return e.what();
  }
}

// How long `call` took, and how it ended.
std::pair<double, std::string> Timed(const std::function<void()> &call)
{
  const auto begin = Clock::now();
  std::exception_ptr failure;
  try {
    call();
  } catch (...) {
    failure = std::current_exception();
  }
  return {std::chrono::duration<double>(Clock::now() - begin).count(), Outcome(failure)};
}

// The server: silent while `silent` is set (a request that came in then is
// never answered), else 200 at once.
struct TServer
{
  httplib::Server Http;
  std::atomic<bool> Silent = false;
  std::atomic<bool> Stopping = false;
  std::mutex Mutex;
  std::vector<std::pair<double, std::string>> Arrivals;  // guarded by Mutex
  std::thread Thread;
  std::string Base;

  TServer()
  {
    Http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    const auto handle = [this](const httplib::Request &request, httplib::Response &response) {
      {
        const std::lock_guard lock(Mutex);
        Arrivals.emplace_back(Seconds(), request.method + " " + request.path);
      }
      if (Silent) {
        // This answer never leaves: the client has long given up when the
        // server wakes up (or the server stops).
        while (!Stopping)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
      }
      if (request.path == "/product")
        response.set_content(R"({"PLUCODE":42,"DESCR_1":"Tea"})", "application/json");
      else if (request.path == "/trickle")
        response.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink &sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          return !Stopping && sink.write(" ", 1);
        });
      else
        response.set_content(R"({"Authentication":"None"})", "application/json");
    };
    Http.Get(".*", handle);
    Http.Put(".*", handle);
    const int port = Http.bind_to_any_port("127.0.0.1");
    Thread = std::thread([this] { Http.listen_after_bind(); });
    while (!Http.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Base = "http://127.0.0.1:" + std::to_string(port);
  }
  ~TServer()
  {
    Stopping = true;
    Http.stop();
    Thread.join();
  }
  int Count(const std::string &what)
  {
    const std::lock_guard lock(Mutex);
    int n = 0;
    for (const auto &arrival : Arrivals)
      n += arrival.second == what ? 1 : 0;
    return n;
  }
};

// A port whose queue of connections is full: connects hang.
int StuckPort(int &listener, int &filler)
{
  listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
  ::listen(listener, 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
  filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
  return ntohs(address.sin_port);
}

void Lookup(const QString &code)
{
  TClient::Execute([&](IWebMobileClient &client) { client.GetProduct(code); });
}

void Book(IWebMobileClient &client)
{
  client.PutStockLocation(42, TCurrency::FromInt(1), QStringLiteral("A-01"));
}

}  // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TServer server;
  const QString base = QString::fromStdString(server.Base);
  // The real limits: the client's defaults and the runner's own timings.
  TClient::SetFactory([base] { return std::make_shared<TWebMobileClient>(base, QString(), QString()); });
  const TWebClientTimeouts limits;
  const TClient::TTimings timings = TClient::Timings();
  std::printf("limits: connect %d ms, answer %d ms (read) / %d ms (booking), low speed %d bytes in %d ms, "
              "whole exchange %d ms\n",
              limits.ConnectMs, limits.ReadAnswerMs, limits.BookingAnswerMs, limits.LowSpeedBytes,
              limits.LowSpeedWindowMs, limits.TotalMs);
  std::printf("probes: every %d ms at most, connect %d ms, answer %d ms, whole %d ms\n\n", timings.ProbeIntervalMs,
              timings.ShortLimits.ConnectMs, timings.ShortLimits.ReadAnswerMs, timings.ShortLimits.TotalMs);

  std::vector<std::pair<double, std::string>> timeline;
  QObject::connect(&TConnectionState::Instance(), &TConnectionState::Changed, &app, [&](bool online) {
    timeline.emplace_back(Seconds(), online ? "banner gone (online)" : "banner up (offline)");
  });

  // Warm: one good lookup on a kept-alive connection.
  Lookup(QStringLiteral("A"));

  std::printf("== outage: server silent from 0 s to 25 s\n");
  gStart = Clock::now();
  server.Silent = true;
  std::atomic<bool> lookupDone = false;
  std::pair<double, std::string> lookup;
  TTask::Run([&] {
    lookup = Timed([] { Lookup(QStringLiteral("B")); });
    lookupDone = true;
  });
  (void)QTest::qWaitFor([&] { return Seconds() >= 15.0; }, 60000);
  const bool offlineAt15 = TConnectionState::IsOffline();
  const int productsBefore = server.Count("GET /product");
  const auto refusedLookup = Timed([] { Lookup(QStringLiteral("C")); });
  const auto refusedBooking = Timed([] { TClient::ExecuteBooking(TClient::Now(), &Book); });
  const int productsAfter = server.Count("GET /product");
  (void)QTest::qWaitFor([&] { return Seconds() >= 25.0; }, 60000);
  server.Silent = false;
  const double back = Seconds();
  (void)QTest::qWaitFor([] { return !TConnectionState::IsOffline(); }, 60000);
  TUiQueue::Drain();
  const double nextAt = Seconds();
  const auto next = Timed([] { Lookup(QStringLiteral("D")); });
  (void)QTest::qWaitFor([&] { return lookupDone.load(); }, 60000);

  char line[512];
  timeline.emplace_back(0.0, "lookup B sent");
  std::snprintf(line, sizeof line, "lookup B gave up: %s", lookup.second.c_str());
  timeline.emplace_back(lookup.first, line);
  std::snprintf(line, sizeof line,
                "offline: %s; lookup C refused in %.3f ms (%s); booking refused in %.3f ms; "
                "lookups that reached the server meanwhile: %d",
                offlineAt15 ? "yes" : "no", refusedLookup.first * 1000, refusedLookup.second.c_str(),
                refusedBooking.first * 1000, productsAfter - productsBefore);
  timeline.emplace_back(15.0, line);
  timeline.emplace_back(back, "server answers again");
  int probes = 0;
  {
    const std::lock_guard lock(server.Mutex);
    for (const auto &[at, what] : server.Arrivals) {
      if (what == "GET /api/system")
        timeline.emplace_back(at, "probe " + std::to_string(++probes) + " arrived at the server");
    }
  }
  std::snprintf(line, sizeof line, "next lookup D sent, answered after %.3f s: %s", next.first, next.second.c_str());
  timeline.emplace_back(nextAt, line);
  std::stable_sort(timeline.begin(), timeline.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[at, what] : timeline)
    std::printf("%7.2f s  %s\n", at, what.c_str());
  std::printf("bookings that reached the server: %d\n\n", server.Count("PUT /stocklocation"));

  std::printf("== give-up times with the real limits\n");
  server.Silent = true;
  const auto booking = Timed([] { TClient::ExecuteBooking(TClient::Now(), &Book); });
  std::printf("booking to a silent server:        %6.2f s  %s\n", booking.first, booking.second.c_str());
  server.Silent = false;
  TClient::Reset();

  int listener = -1, filler = -1;
  const int stuck = StuckPort(listener, filler);
  TWebMobileClient nowhere(QStringLiteral("http://127.0.0.1:") + QString::number(stuck), QString(), QString());
  const auto connect = Timed([&] { nowhere.GetProduct(QStringLiteral("E")); });
  std::printf("connect to a port that takes none: %6.2f s  %s\n", connect.first, connect.second.c_str());
  ::close(filler);
  ::close(listener);

  TWebMobileClient trickled(base, QString(), QString());
  const auto trickle = Timed([&] { trickled.GetJson(QStringLiteral("/trickle"), {}); });
  std::printf("read trickling at 2 bytes a second: %5.2f s  %s\n", trickle.first, trickle.second.c_str());

  TClient::SetFactory({});
  return 0;
}
