#pragma once

#include "hostcheck.h"
#include "loginthrottle.h"
#include "mobileroutes.h"
#include "requestdeadlines.h"
#include "serveroptions.h"

#include <atomic>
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
// the time for a request to arrive (TRequestDeadlines: a deadline for each
// request, the oldest unfinished one cut when every slot is taken), the bytes
// held for unfinished bodies of all connections together, and the refusals of
// requests the routes would not take (wrong or repeated Host, a repeated
// Content-Length or Transfer-Encoding, no Content-Length, a content encoding,
// a body over the size limit or not JSON). Writes the request log on standard
// error. Holds answers back without holding a thread (the connection is
// suspended and resumed by a timer; Stop() cuts the waits short): every
// answer by --delay-ms, and the refusal of wrong credentials by what
// TLoginThrottle says.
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
  // request may go on to its body and its route. `close` is set when the
  // connection must close after the refusal, its body unread.
  bool Refuse(const THttpRequest &req, THttpResponse &res, bool &close) const;
  // Suspends the connection for `delay`; false when it is not (no delay, or
  // the server is stopping), so the request is answered now.
  bool Hold(MHD_Connection *connection, std::chrono::milliseconds delay);
  // The password-guessing brake for a reply the routes made: how long to hold
  // it back (logged once per burst).
  std::chrono::milliseconds ThrottleDelay(const TExchange &exchange, const THttpResponse &res);
  // Takes room for a body of `length` bytes from the budget for unfinished
  // bodies; false when there is none.
  bool ReserveBody(std::size_t length);
  void ReleaseBody(std::size_t length);
  int Answer(MHD_Connection *connection, const TExchange &exchange, const THttpResponse &res) const;
  // Answers before the request is complete (a refusal from the headers): the
  // request's deadline no longer applies.
  int AnswerNow(MHD_Connection *connection, const TExchange &exchange, const THttpResponse &res);
  void Log(const std::string &line) const;
  void ResumeDelayed();

  TServerOptions fOptions;
  TMobileRoutes fRoutes;
  std::optional<THostCheck> fHosts;  // once bound
  TLoginThrottle fThrottle;
  std::atomic<std::size_t> fBodyBytes{0};       // reserved for bodies on their way in
  std::optional<TRequestDeadlines> fDeadlines;  // once bound, until the daemon has stopped
  int fListenSocket = -1;                       // ours until the daemon has started with it
  MHD_Daemon *fDaemon = nullptr;

  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fStopping = false;  // guarded by fMutex
  // Suspended connections by the time they are due, guarded by fMutex.
  std::multimap<std::chrono::steady_clock::time_point, MHD_Connection *> fDelayed;
  std::thread fTimer;
};
