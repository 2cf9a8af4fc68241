#include "faultserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kPollMs = 20;

QByteArray ReasonPhrase(int status)
{
  switch (status) {
  case 200: return "OK";
  case 400: return "Bad Request";
  case 401: return "Unauthorized";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}

bool SendAll(int fd, const char *data, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

QByteArray Head(int status, const QByteArray &contentType, qsizetype length,
                const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
  for (const auto &header : headers)
    head += header.first + ": " + header.second + "\r\n";
  if (!contentType.isEmpty())
    head += "Content-Type: " + contentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
  return head;
}

// A listening socket on 127.0.0.1 at `port` (0: any free port).
int Listen(int port, int backlog = 16)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw std::runtime_error("socket failed");
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen failed");
  }
  return fd;
}

int PortOf(int fd)
{
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
  return ntohs(address.sin_port);
}

// What the acceptor has made of the port.
enum class TPortMode { Listening, Closed, Stuck };

TPortMode WantedMode(TFaultServer::TFault fault)
{
  switch (fault) {
  case TFaultServer::TFault::Refused: return TPortMode::Closed;
  case TFaultServer::TFault::NoAccept: return TPortMode::Stuck;
  default: return TPortMode::Listening;
  }
}

// A socket on `port` that takes no connection: its queue (backlog 0 holds
// one) is filled by a connection of its own that is never accepted, so the
// kernel drops further SYNs and a client's connect hangs. Returns the
// listening socket; `filler` gets the filling connection.
int Stuck(int port, int &filler)
{
  const int fd = Listen(port, 0);
  filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    if (filler >= 0)
      ::close(filler);
    ::close(fd);
    throw std::runtime_error("could not fill the queue");
  }
  return fd;
}

// Hold on until the client hangs up (or the server stops).
template <class TStopped> void WaitForHangUp(int fd, const TStopped &stopped)
{
  while (!stopped()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) > 0) {
      char byte;
      if (::recv(fd, &byte, 1, MSG_PEEK) <= 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }
}

}  // namespace

struct TFaultServer::TState
{
  THandler Healthy;
  int Port = 0;

  mutable std::mutex Mutex;
  std::condition_variable Changed;
  bool Stopping = false;
  TFault Fault = TFault::None;
  TMatcher Matches;
  TPortMode Mode = TPortMode::Listening;  // what the acceptor has made true
  std::set<int> Open;                     // connection sockets
  QList<TRequest> Requests;

  std::thread Acceptor;
  std::vector<std::thread> Workers;

  void Accept(int listenFd);
  void Serve(int fd);
  bool ReadRequest(int fd, QByteArray &buffer, TRequest &request);
  void Answer(int fd, const TRequest &request, bool &keepOpen);
  bool Stopped() const
  {
    std::lock_guard lock(Mutex);
    return Stopping;
  }
  // Shut every open connection down (the workers then close them).
  void ShutdownOpen()
  {
    for (const int fd : Open)
      ::shutdown(fd, SHUT_RDWR);
  }
};

void TFaultServer::TState::Accept(int listenFd)
{
  // The acceptor owns the listening socket: it closes it while Refused is
  // armed, fills its queue while NoAccept is, and opens it again on the same
  // port afterwards.
  int filler = -1;
  const auto closeStuck = [&] {
    if (filler >= 0)
      ::close(filler);
    filler = -1;
  };
  TPortMode mode = TPortMode::Listening;
  for (;;) {
    {
      std::unique_lock lock(Mutex);
      if (Stopping)
        break;
      const TPortMode want = WantedMode(Fault);
      if (want != mode) {
        if (listenFd >= 0)
          ::close(listenFd);
        listenFd = -1;
        closeStuck();
        if (want != TPortMode::Listening)
          ShutdownOpen();
        try {
          if (want == TPortMode::Listening)
            listenFd = Listen(Port);
          else if (want == TPortMode::Stuck)
            listenFd = Stuck(Port, filler);
        } catch (...) {
          lock.unlock();
          std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
          continue;
        }
        mode = want;
        Mode = want;
        Changed.notify_all();
      }
    }
    if (mode != TPortMode::Listening) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
      continue;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::lock_guard lock(Mutex);
    Open.insert(fd);
    Workers.emplace_back([this, fd] { Serve(fd); });
  }
  closeStuck();
  if (listenFd >= 0)
    ::close(listenFd);
}

bool TFaultServer::TState::ReadRequest(int fd, QByteArray &buffer, TRequest &request)
{
  // Headers up to the blank line, then Content-Length bytes of body.
  qsizetype headerEnd = -1;
  qsizetype length = -1;
  for (;;) {
    if (headerEnd < 0) {
      headerEnd = buffer.indexOf("\r\n\r\n");
      if (headerEnd >= 0) {
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request = TRequest{};
        request.Method = first.value(0);
        request.Target = first.value(1);
        const qsizetype question = request.Target.indexOf('?');
        request.Path = question < 0 ? request.Target : request.Target.left(question);
        request.Query = question < 0 ? QByteArray() : request.Target.mid(question + 1);
        length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].trimmed();
          const qsizetype colon = line.indexOf(':');
          if (colon <= 0)
            continue;
          const QByteArray name = line.left(colon).trimmed();
          const QByteArray value = line.mid(colon + 1).trimmed();
          request.Headers.append({name, value});
          if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        }
      }
    }
    if (headerEnd >= 0 && buffer.size() >= headerEnd + 4 + length) {
      request.Body = buffer.mid(headerEnd + 4, length);
      buffer.remove(0, headerEnd + 4 + length);
      return true;
    }
    if (Stopped())
      return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
      continue;
    char chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0)
      return false;
    buffer.append(chunk, n);
  }
}

void TFaultServer::TState::Answer(int fd, const TRequest &request, bool &keepOpen)
{
  TFault fault = TFault::None;
  TMatcher matches;
  THandler healthy;
  {
    std::lock_guard lock(Mutex);
    Requests.append(request);
    fault = Fault;
    matches = Matches;
    healthy = Healthy;
  }
  if (fault == TFault::Silent) {
    WaitForHangUp(fd, [this] { return Stopped(); });
    keepOpen = false;
    return;
  }
  const bool isToken = request.Method == "GET" && request.Path == "/api/jwt";
  const bool tokenFault = fault == TFault::TokenFails || fault == TFault::TokenMissing;
  const bool hit = !isToken && matches && matches(request);

  TReply reply;
  if (isToken) {
    if (fault == TFault::TokenFails)
      reply = TRecordingServer::Status(500);
    else if (fault == TFault::TokenMissing)
      reply = TRecordingServer::Json(R"({"expires":3600})");
    else
      reply = TRecordingServer::Json(QByteArray(R"({"token":")") + kToken + "\"}");
  } else if (hit &&
             (fault == TFault::Unauthorized ||
              (tokenFault && request.Header("Authorization") != QByteArray("Bearer ") + kToken))) {
    reply = TRecordingServer::Status(401);
  } else {
    try {
      reply = healthy ? healthy(request) : TRecordingServer::Status(404);
    } catch (...) {
      reply = TRecordingServer::Status(500);
    }
  }

  if (hit) {
    switch (fault) {
    case TFault::ClosedBeforeReply: keepOpen = false; return;
    case TFault::SlowerThanTimeout:
      // Hold the reply back until the client hangs up (or the server stops).
      WaitForHangUp(fd, [this] { return Stopped(); });
      keepOpen = false;
      return;
    case TFault::NotHttp: {
      static const QByteArray kBanner = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n\x00\x01\xfe\xff";
      SendAll(fd, kBanner.constData(), size_t(kBanner.size()));
      keepOpen = false;
      return;
    }
    case TFault::BrokenContentLength: {
      static const QByteArray kAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                        "Content-Length: two\r\n\r\n{}";
      SendAll(fd, kAnswer.constData(), size_t(kAnswer.size()));
      keepOpen = false;
      return;
    }
    case TFault::OversizeHeader:
      reply.Status = 200;
      reply.Headers.append({"X-Filler", QByteArray(200 * 1024, 'f')});
      break;
    case TFault::Trickle: {
      const QByteArray body(64 * 1024, ' ');
      const QByteArray head = Head(200, "application/json", body.size());
      if (!SendAll(fd, head.constData(), size_t(head.size()))) {
        keepOpen = false;
        return;
      }
      for (qsizetype i = 0; i < body.size() && !Stopped(); ++i) {
        if (!SendAll(fd, body.constData() + i, 1))
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      keepOpen = false;
      return;
    }
    case TFault::ResetMidReply: {
      QByteArray body = reply.Body.isEmpty() ? QByteArray(R"({"Result":{"Code":0,"Message":""}})") : reply.Body;
      const QByteArray head = Head(reply.Status, reply.ContentType, body.size(), reply.Headers);
      SendAll(fd, head.constData(), size_t(head.size()));
      SendAll(fd, body.constData(), size_t(body.size() / 2));
      // Let the client read what was sent, then reset the connection.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const linger reset{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      keepOpen = false;
      return;
    }
    case TFault::Html500:
      reply = TRecordingServer::Status(500);
      reply.ContentType = "text/html; charset=utf-8";
      reply.Body = "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
                   "<body><h1>Internal Server Error</h1><p>java.lang.NullPointerException\n"
                   "  at com.example.Servlet.service(Servlet.java:42)</p></body></html>\n";
      break;
    case TFault::TruncatedJson:
      reply.Status = 200;
      reply.ContentType = "application/json";
      reply.Body =
        reply.Body.size() >= 2 ? reply.Body.left(reply.Body.size() / 2) : QByteArray(R"({"Result":{"Code":0,"Mes)");
      break;
    case TFault::Huge: {
      reply.Status = 200;
      reply.ContentType = "application/json";
      QByteArray body;
      body.reserve(kHugeBytes);
      body.append('[');
      while (body.size() < kHugeBytes - 2)
        body.append("0,");
      body.append("0]");
      reply.Body = body;
      break;
    }
    default: break;
    }
  }

  const QByteArray head =
    Head(reply.Status, reply.Body.isEmpty() ? QByteArray() : reply.ContentType, reply.Body.size(), reply.Headers);
  if (!SendAll(fd, head.constData(), size_t(head.size())) ||
      !SendAll(fd, reply.Body.constData(), size_t(reply.Body.size())))
    keepOpen = false;
  if (request.Header("Connection").compare("close", Qt::CaseInsensitive) == 0)
    keepOpen = false;
}

void TFaultServer::TState::Serve(int fd)
{
  sockaddr_in peer{};
  socklen_t peerSize = sizeof peer;
  const int remotePort =
    ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0 ? ntohs(peer.sin_port) : 0;
  QByteArray buffer;
  for (;;) {
    TRequest request;
    if (!ReadRequest(fd, buffer, request))
      break;
    request.RemotePort = remotePort;
    bool keepOpen = true;
    Answer(fd, request, keepOpen);
    if (!keepOpen)
      break;
  }
  {
    std::lock_guard lock(Mutex);
    Open.erase(fd);
  }
  ::close(fd);
}

TFaultServer::TFaultServer(THandler healthy) : fState(std::make_shared<TState>())
{
  fState->Healthy = std::move(healthy);
  const int listenFd = Listen(0);
  fState->Port = PortOf(listenFd);
  TState *state = fState.get();
  fState->Acceptor = std::thread([state, listenFd] { state->Accept(listenFd); });
}

TFaultServer::~TFaultServer()
{
  {
    std::lock_guard lock(fState->Mutex);
    fState->Stopping = true;
    fState->ShutdownOpen();
  }
  fState->Acceptor.join();
  // No new workers once the acceptor has ended.
  for (std::thread &worker : fState->Workers)
    worker.join();
}

int TFaultServer::Port() const
{
  return fState->Port;
}

QString TFaultServer::BaseURL() const
{
  return QStringLiteral("http://127.0.0.1:") + QString::number(fState->Port);
}

void TFaultServer::SetFault(TFault fault, TMatcher matches)
{
  std::unique_lock lock(fState->Mutex);
  fState->Fault = fault;
  fState->Matches = std::move(matches);
  const TPortMode mode = WantedMode(fault);
  fState->Changed.wait(lock, [&] { return fState->Mode == mode; });
}

void TFaultServer::ClearFault()
{
  SetFault(TFault::None, {});
}

TFaultServer::TMatcher TFaultServer::Matching(const QByteArray &method, const QByteArray &path)
{
  return [method, path](const TRequest &request) {
    return request.Method == method &&
      (request.Path == path || request.Path.startsWith(path.endsWith('/') ? path : path + '/'));
  };
}

QList<TFaultServer::TRequest> TFaultServer::Requests() const
{
  std::lock_guard lock(fState->Mutex);
  return fState->Requests;
}

int TFaultServer::Count(const TMatcher &matches) const
{
  int count = 0;
  for (const TRequest &request : Requests())
    count += matches(request) ? 1 : 0;
  return count;
}

QString TFaultServer::FaultName(TFault fault)
{
  switch (fault) {
  case TFault::None: return QStringLiteral("None");
  case TFault::Refused: return QStringLiteral("Refused");
  case TFault::ResetMidReply: return QStringLiteral("ResetMidReply");
  case TFault::ClosedBeforeReply: return QStringLiteral("ClosedBeforeReply");
  case TFault::SlowerThanTimeout: return QStringLiteral("SlowerThanTimeout");
  case TFault::Html500: return QStringLiteral("Html500");
  case TFault::TruncatedJson: return QStringLiteral("TruncatedJson");
  case TFault::Huge: return QStringLiteral("Huge");
  case TFault::Silent: return QStringLiteral("Silent");
  case TFault::NoAccept: return QStringLiteral("NoAccept");
  case TFault::NotHttp: return QStringLiteral("NotHttp");
  case TFault::BrokenContentLength: return QStringLiteral("BrokenContentLength");
  case TFault::OversizeHeader: return QStringLiteral("OversizeHeader");
  case TFault::Trickle: return QStringLiteral("Trickle");
  case TFault::Unauthorized: return QStringLiteral("Unauthorized");
  case TFault::TokenFails: return QStringLiteral("TokenFails");
  case TFault::TokenMissing: return QStringLiteral("TokenMissing");
  }
  return QString();
}
