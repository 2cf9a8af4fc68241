#include "devserver.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "jsonreply.h"
#include "logtext.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// Memory for one connection: the request line and headers are read into it
// and the reply's headers written from it. A request line plus headers of up
// to about 32 KiB is taken (two 8,000-character path segments with ease);
// beyond that the connection is answered 414 or 431 (at the very edge, where
// no room for the reply is left, not at all) and closed.
constexpr std::size_t kConnectionMemory = 32 * 1024;
// How much of a refused request's body is read and dropped at most.
constexpr std::size_t kRefusedBodyDrop = 16 * 1024 * 1024;
// Seconds of silence after which a connection is closed.
constexpr unsigned kIdleTimeout = 10;
// A body arriving at least this fast is never cut by its request's deadline
// (a megabyte earns a minute).
constexpr std::size_t kBodyBytesPerSecond = 16 * 1024;
// Connections the HTTP library takes beyond our own cap, so that a newcomer
// is accepted while the oldest unfinished request makes way (and cut
// connections still close).
constexpr int kSlotHeadroom = 32;
// Bodies up to this size are always taken (the app's are a few hundred
// bytes); larger ones share kBodyBudget, and a request whose body does not
// fit in what is left is answered 503 before its body is read.
constexpr std::size_t kSmallBody = 16 * 1024;
constexpr std::size_t kBodyBudget = 24 * 1024 * 1024;

std::mutex gLogMutex;

std::string ClientAddress(MHD_Connection *connection)
{
  const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr)
    return "?";
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr *address = info->client_addr;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text, sizeof text);
  return text[0] ? text : "?";
}

MHD_Result CollectPair(void *cls, MHD_ValueKind, const char *key, const char *value)
{
  static_cast<std::vector<std::pair<std::string, std::string>> *>(cls)->emplace_back(key ? key : "",
                                                                                     value ? value : "");
  return MHD_YES;
}

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The Content-Length, SIZE_MAX when it is no number or too large; 0 when
// there is none.
std::size_t DeclaredLength(const THttpRequest &req)
{
  if (!req.HasHeader("Content-Length"))
    return 0;
  const std::string text = req.Header("Content-Length");
  std::size_t length = 0;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, length);
  return text.empty() || ec != std::errc() || ptr != end ? SIZE_MAX : length;
}

bool IsBodyMethod(const std::string &method)
{
  return method == "PUT" || method == "POST";
}

}  // namespace

// One request on its way through the callbacks (MHD's per-request pointer).
struct TDevServer::TExchange
{
  THttpRequest Request;
  std::string Client;
  TRequestDeadlines::TConnection *Connection = nullptr;
  bool Refused = false;  // refused from its headers alone
  THttpResponse Refusal;
  bool Close = false;        // the connection closes after the answer
  std::size_t Dropped = 0;   // bytes of a refused body let go
  std::size_t Reserved = 0;  // taken from the body budget
  bool Delayed = false;      // --delay-ms served
  bool Dispatched = false;   // Reply is the routes' answer
  THttpResponse Reply;
};

namespace {

TRequestDeadlines::TConnection *TrackedConnection(MHD_Connection *connection)
{
  const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<TRequestDeadlines::TConnection *>(info->socket_context) : nullptr;
}

}  // namespace

struct TDevServerCallbacks
{
  static MHD_Result Access(void *cls, MHD_Connection *connection, const char *url, const char *method, const char *,
                           const char *uploadData, std::size_t *uploadSize, void **state)
  {
    auto *server = static_cast<TDevServer *>(cls);
    try {
      auto *exchange = static_cast<TDevServer::TExchange *>(*state);
      if (!exchange) {
        // The request line and headers are in: check them before any body.
        exchange = new TDevServer::TExchange;
        *state = exchange;
        exchange->Connection = TrackedConnection(connection);
        THttpRequest &req = exchange->Request;
        req.Method = method;
        req.Path = url;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectPair, &req.Headers);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectPair, &req.Query);
        exchange->Client = ClientAddress(connection);
        if (!server->Refuse(req, exchange->Refusal, exchange->Close)) {
          const std::size_t length = DeclaredLength(req);
          if (length <= kSmallBody || server->ReserveBody(length)) {
            if (length > kSmallBody)
              exchange->Reserved = length;
            // One allocation of the announced size: no copies while it grows,
            // and a large one is given back to the system as a whole.
            req.Body.reserve(length);
            return MHD_YES;
          }
          TJsonReply::Error(exchange->Refusal, 503,
                            "The server is taking in too many large bodies at once; try again in a moment");
          exchange->Refusal.SetHeader("Retry-After", "1");
          exchange->Close = true;
        }
        exchange->Refused = true;
        // A refused body of a known, moderate length is read and dropped
        // first, so that a client that sends all of it before reading sees
        // the answer; an ambiguous, chunked, huge or unreadable one is
        // answered at once and the connection closes unread.
        if (exchange->Close || req.HasHeader("Transfer-Encoding") || DeclaredLength(req) > kRefusedBodyDrop) {
          exchange->Close = true;
          return static_cast<MHD_Result>(server->AnswerNow(connection, *exchange, exchange->Refusal));
        }
        return MHD_YES;
      }
      if (exchange->Connection && *uploadSize > 0)
        server->fDeadlines->BodyArrived(exchange->Connection, *uploadSize);
      if (exchange->Refused) {
        exchange->Dropped += *uploadSize;
        if (exchange->Dropped > kRefusedBodyDrop)
          return MHD_NO;
        if (*uploadSize > 0) {
          *uploadSize = 0;
          return MHD_YES;
        }
        return static_cast<MHD_Result>(server->AnswerNow(connection, *exchange, exchange->Refusal));
      }
      if (*uploadSize > 0) {
        // Content-Length is checked against the limit already; this only
        // guards against the library passing more than it announced.
        if (exchange->Request.Body.size() + *uploadSize > server->fOptions.MaxRequestSize)
          return MHD_NO;
        exchange->Request.Body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
      }
      // The whole request is in (this call comes again after a hold).
      if (exchange->Connection)
        server->fDeadlines->Answering(exchange->Connection);
      if (!exchange->Delayed) {
        exchange->Delayed = true;
        if (server->Hold(connection, std::chrono::milliseconds(server->fOptions.DelayMs)))
          return MHD_YES;
      }
      if (!exchange->Dispatched) {
        exchange->Dispatched = true;
        server->fRoutes.Dispatch(exchange->Request, exchange->Reply);
        // The body is not needed any more.
        std::string().swap(exchange->Request.Body);
        server->ReleaseBody(exchange->Reserved);
        exchange->Reserved = 0;
        if (server->Hold(connection, server->ThrottleDelay(*exchange, exchange->Reply)))
          return MHD_YES;
      }
      return static_cast<MHD_Result>(server->Answer(connection, *exchange, exchange->Reply));
    } catch (...) {
      // Out of memory or the like: drop the connection, keep the server.
      return MHD_NO;
    }
  }

  static void Completed(void *cls, MHD_Connection *connection, void **state, MHD_RequestTerminationCode)
  {
    auto *server = static_cast<TDevServer *>(cls);
    auto *exchange = static_cast<TDevServer::TExchange *>(*state);
    if (exchange)
      server->ReleaseBody(exchange->Reserved);
    delete exchange;
    *state = nullptr;
    // On a kept-alive connection the next request's time starts now.
    if (TRequestDeadlines::TConnection *tracked = TrackedConnection(connection))
      server->fDeadlines->Finished(tracked);
  }

  static void Notify(void *cls, MHD_Connection *connection, void **socketContext, MHD_ConnectionNotificationCode code)
  {
    auto *server = static_cast<TDevServer *>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      *socketContext = nullptr;
      const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      try {
        if (info)
          *socketContext = server->fDeadlines->Opened(info->connect_fd);
      } catch (...) {
        // Out of memory: the connection goes on untracked (the idle time-out
        // still ends it).
      }
    } else if (*socketContext) {
      // Before the library closes the socket.
      server->fDeadlines->Closed(static_cast<TRequestDeadlines::TConnection *>(*socketContext));
      *socketContext = nullptr;
    }
  }
};

TDevServer::TDevServer(const TServerOptions &options, TMobileStore &store, const TAuthenticator &auth)
  : fOptions(options)
  , fRoutes(store, auth, options.MaxRequestSize)
{}

TDevServer::~TDevServer()
{
  Stop();
  if (fTimer.joinable())
    fTimer.join();
  if (fDaemon)
    MHD_stop_daemon(fDaemon);
  if (fListenSocket >= 0)
    close(fListenSocket);
}

int TDevServer::Bind()
{
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const std::string port = std::to_string(fOptions.Port);
  if (getaddrinfo(fOptions.Bind.c_str(), port.c_str(), &hints, &found) != 0)
    return -1;
  int family = AF_INET;
  for (addrinfo *a = found; a && fListenSocket < 0; a = a->ai_next) {
    const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0)
      continue;
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (a->ai_family == AF_INET6)
      setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(s, a->ai_addr, a->ai_addrlen) == 0 && listen(s, SOMAXCONN) == 0) {
      fListenSocket = s;
      family = a->ai_family;
    } else {
      close(s);
    }
  }
  freeaddrinfo(found);
  if (fListenSocket < 0)
    return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fListenSocket, reinterpret_cast<sockaddr *>(&bound), &length);
  const int boundPort = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                                 : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
  fHosts.emplace(fOptions.Bind, boundPort);
  TRequestDeadlines::TSettings deadlines;
  deadlines.Limit = std::chrono::seconds(fOptions.RequestTimeoutSeconds);
  deadlines.BytesPerSecond = kBodyBytesPerSecond;
  deadlines.Cap = static_cast<std::size_t>(fOptions.MaxConnections);
  fDeadlines.emplace(deadlines, [this](const TRequestDeadlines::TReport &report) {
    std::string line = "cut ";
    if (report.Overdue)
      line += std::to_string(report.Overdue) + " connection(s) whose request was not in within " +
        std::to_string(fOptions.RequestTimeoutSeconds) + " s";
    if (report.Overdue && report.Evicted)
      line += " and ";
    if (report.Evicted)
      line += std::to_string(report.Evicted) + " unfinished request(s) to make room (all " +
        std::to_string(fOptions.MaxConnections) + " connections taken)";
    Log(line);
  });

  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (family == AF_INET6)
    flags |= MHD_USE_IPv6;
  fDaemon = MHD_start_daemon(
    flags, 0, nullptr, nullptr, &TDevServerCallbacks::Access, this, MHD_OPTION_LISTEN_SOCKET, fListenSocket,
    MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::min(fOptions.Threads, fOptions.MaxConnections)),
    MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(fOptions.MaxConnections + kSlotHeadroom),
    MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeout,
    MHD_OPTION_NOTIFY_COMPLETED, &TDevServerCallbacks::Completed, this, MHD_OPTION_NOTIFY_CONNECTION,
    &TDevServerCallbacks::Notify, this, MHD_OPTION_END);
  if (!fDaemon)
    return -1;
  fListenSocket = -1;  // the daemon closes it when it stops
  fTimer = std::thread([this] { ResumeDelayed(); });
  return boundPort;
}

bool TDevServer::Run()
{
  if (!fDaemon)
    return false;
  std::unique_lock lock(fMutex);
  fChanged.wait(lock, [this] { return fStopping; });
  lock.unlock();
  // Every delayed connection is resumed before the daemon goes.
  if (fTimer.joinable())
    fTimer.join();
  MHD_stop_daemon(fDaemon);
  fDaemon = nullptr;
  return true;
}

void TDevServer::Stop()
{
  {
    std::lock_guard lock(fMutex);
    fStopping = true;
  }
  fChanged.notify_all();
}

bool TDevServer::Refuse(const THttpRequest &req, THttpResponse &res, bool &close) const
{
  // Two of these could be read in two ways (the first or the last), and a
  // proxy in front might read them the other way than we do.
  for (const char *name : {"Host", "Content-Length", "Transfer-Encoding"}) {
    if (req.HeaderCount(name) > 1) {
      TJsonReply::Error(res, 400, std::string("The request has more than one ") + name + " header");
      // Where its body ends is not known either.
      close = true;
      return true;
    }
  }
  if (!req.HasHeader("Host")) {
    TJsonReply::Error(res, 400, "The request has no Host header");
    return true;
  }
  if (!fHosts->Allows(req.Header("Host"))) {
    TJsonReply::Error(
      res, 421, "This server answers to " + fHosts->Expected() + " only, not to Host \"" + req.Header("Host") + "\"");
    return true;
  }
  if (req.HasHeader("Transfer-Encoding")) {
    TJsonReply::Error(res, 411, "A body must be sent with a Content-Length, not in chunks");
    return true;
  }
  const bool hasLength = req.HasHeader("Content-Length");
  if (IsBodyMethod(req.Method) && !hasLength) {
    TJsonReply::Error(res, 411, "A " + req.Method + " request needs a Content-Length");
    return true;
  }
  if (req.HasHeader("Content-Encoding")) {
    TJsonReply::Error(res, 415, "Bodies are taken as they are, without a Content-Encoding");
    return true;
  }
  std::size_t length = 0;
  if (hasLength) {
    const std::string text = req.Header("Content-Length");
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, length);
    if (ec == std::errc::result_out_of_range) {
      length = SIZE_MAX;
    } else if (text.empty() || ec != std::errc() || ptr != end) {
      TJsonReply::Error(res, 400, "The Content-Length is not a number");
      return true;
    }
    if (length > fOptions.MaxRequestSize) {
      TJsonReply::Error(
        res, 413, "The request is larger than MaxRequestSize (" + std::to_string(fOptions.MaxRequestSize) + " bytes)");
      return true;
    }
  }
  if (IsBodyMethod(req.Method) || length > 0) {
    // Only JSON is read, and a browser cannot send it to another site without
    // asking first (a page's form or a plain fetch sends other types).
    std::string type = Lower(req.Header("Content-Type"));
    type = type.substr(0, type.find(';'));
    type.erase(type.find_last_not_of(" \t") + 1);
    if (type != "application/json") {
      TJsonReply::Error(res, 415,
                        "The body must be sent as application/json, not " + (type.empty() ? "without a type" : type));
      return true;
    }
  }
  return false;
}

bool TDevServer::Hold(MHD_Connection *connection, std::chrono::milliseconds delay)
{
  if (delay.count() <= 0)
    return false;
  std::lock_guard lock(fMutex);
  if (fStopping)
    return false;
  MHD_suspend_connection(connection);
  fDelayed.emplace(std::chrono::steady_clock::now() + delay, connection);
  fChanged.notify_all();
  return true;
}

std::chrono::milliseconds TDevServer::ThrottleDelay(const TExchange &exchange, const THttpResponse &res)
{
  if (res.Credentials == TCredentialCheck::Right) {
    fThrottle.Succeeded(exchange.Client);
    return {};
  }
  if (res.Credentials != TCredentialCheck::Wrong || res.Status != 401)
    return {};
  const TLoginThrottle::TVerdict verdict = fThrottle.Failed(exchange.Client, std::chrono::steady_clock::now());
  if (verdict.BurstStarts)
    Log(TLogText::Printable(exchange.Client) + ": " + std::to_string(verdict.Failures) +
        " wrong credentials in a row; its refusals are answered later from now on (up to " +
        std::to_string(TLoginThrottle::kMaxDelay.count() / 1000) + " s each)");
  return verdict.Delay;
}

bool TDevServer::ReserveBody(std::size_t length)
{
  std::size_t held = fBodyBytes.load();
  do {
    if (length > kBodyBudget || held > kBodyBudget - length)
      return false;
  } while (!fBodyBytes.compare_exchange_weak(held, held + length));
  return true;
}

void TDevServer::ReleaseBody(std::size_t length)
{
  if (length > 0)
    fBodyBytes.fetch_sub(length);
}

void TDevServer::ResumeDelayed()
{
  std::unique_lock lock(fMutex);
  for (;;) {
    if (fDelayed.empty() && fStopping)
      return;
    if (fDelayed.empty())
      fChanged.wait(lock);
    else if (!fStopping)
      fChanged.wait_until(lock, fDelayed.begin()->first);
    std::vector<MHD_Connection *> due;
    const auto now = std::chrono::steady_clock::now();
    while (!fDelayed.empty() && (fStopping || fDelayed.begin()->first <= now)) {
      due.push_back(fDelayed.begin()->second);
      fDelayed.erase(fDelayed.begin());
    }
    lock.unlock();
    for (MHD_Connection *connection : due)
      MHD_resume_connection(connection);
    lock.lock();
  }
}

int TDevServer::Answer(MHD_Connection *connection, const TExchange &exchange, const THttpResponse &res) const
{
  const int status = res.Status > 0 ? res.Status : 500;
  MHD_Response *response =
    MHD_create_response_from_buffer(res.Body.size(), const_cast<char *>(res.Body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response)
    return MHD_NO;
  if (!res.ContentType.empty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, res.ContentType.c_str());
  for (const auto &[name, value] : res.Headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  if (exchange.Close)
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
  MHD_destroy_response(response);
  Log(exchange.Client + " " + TLogText::Printable(exchange.Request.Method) + " " +
      TLogText::Printable(exchange.Request.Target()) + " " + std::to_string(status));
  return queued;
}

int TDevServer::AnswerNow(MHD_Connection *connection, const TExchange &exchange, const THttpResponse &res)
{
  if (exchange.Connection)
    fDeadlines->Answering(exchange.Connection);
  return Answer(connection, exchange, res);
}

void TDevServer::Log(const std::string &line) const
{
  if (fOptions.Quiet)
    return;
  std::lock_guard lock(gLogMutex);
  std::fprintf(stderr, "%s\n", line.c_str());
}
