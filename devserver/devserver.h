#pragma once

#include "hostcheck.h"
#include "mobileroutes.h"
#include "serveroptions.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TAuthenticator;
class TMobileStore;
struct MHD_Connection;
struct MHD_Daemon;
struct THttpRequest;
struct THttpResponse;

// The HTTP server: GNU libmicrohttpd with a few event threads (epoll), so a
// connection holds a thread only while its request is being answered, never
// while it waits for a slow client. Bounds every client before any body is
// read: the connection count, the memory for the request line and headers,
// an idle time-out, and the refusals of requests the routes would not take
// (wrong Host, no Content-Length, a content encoding, a body over the size
// limit or not JSON). Writes the request log on standard error and holds
// answers back by --delay-ms without holding a thread (the connection is
// suspended and resumed by a timer; Stop() cuts the waits short).
class TDevServer
{
public:
  TDevServer(const TServerOptions &options, TMobileStore &store, const TAuthenticator &auth);
  ~TDevServer();
  TDevServer(const TDevServer &) = delete;
  TDevServer &operator=(const TDevServer &) = delete;

  // Binds the listening socket and starts accepting; returns the port (the
  // chosen one for port 0) or -1 when the address cannot be bound.
  int Bind();
  // Serves until Stop(); false when serving failed.
  bool Run();
  // Safe from any thread, also before Run().
  void Stop();

private:
  friend struct TDevServerCallbacks;
  struct TExchange;

  // The refusals made from the request line and headers alone; false when the
  // request may go on to its body and its route.
  bool Refuse(const THttpRequest &req, THttpResponse &res) const;
  // Suspends the connection until the delay is over; false when there is no
  // delay (any more), so the request is answered now.
  bool Delay(MHD_Connection *connection, TExchange &exchange);
  int Answer(MHD_Connection *connection, const TExchange &exchange, const THttpResponse &res) const;
  void ResumeDelayed();

  TServerOptions fOptions;
  TMobileRoutes fRoutes;
  std::optional<THostCheck> fHosts;  // once bound
  int fListenSocket = -1;            // ours until the daemon has started with it
  MHD_Daemon *fDaemon = nullptr;

  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fStopping = false;  // guarded by fMutex
  // Suspended connections by the time they are due, guarded by fMutex.
  std::multimap<std::chrono::steady_clock::time_point, MHD_Connection *> fDelayed;
  std::thread fTimer;
};
