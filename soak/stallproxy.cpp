#include "stallproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>

namespace {

int Listen(int &port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw std::runtime_error("TStallProxy: no socket");
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("TStallProxy: cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

int Connect(int port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

bool WriteAll(int fd, const char *data, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// One terminal connection and its connection to the server.
struct TStallProxy::TPair
{
  int Client = -1;
  int Server = -1;
  bool Muted = false;       // an answer was held back: the rest of it is lost too
  bool ServerGone = false;  // the server closed a muted connection: not passed on
  QByteArray Line;          // the start of the terminal's current line
  bool AtLineStart = true;
  bool Closed = false;
};

TStallProxy::TStallProxy(int upstreamPort, bool noteRequests) : fUpstreamPort(upstreamPort), fNoteRequests(noteRequests)
{
  fListenFd = Listen(fPort);
  fOwnHost = "\r\nHost: 127.0.0.1:" + QByteArray::number(fPort) + "\r\n";
  fUpstreamHost = "\r\nHost: 127.0.0.1:" + QByteArray::number(fUpstreamPort) + "\r\n";
  if (::pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fListenFd);
    throw std::runtime_error("TStallProxy: no pipe");
  }
  fThread = std::thread([this] { Run(); });
}

TStallProxy::~TStallProxy()
{
  fStop = true;
  const char wake = 0;
  (void)!::write(fWake[1], &wake, 1);
  fThread.join();
  ::close(fListenFd);
  ::close(fWake[0]);
  ::close(fWake[1]);
}

void TStallProxy::SetSilent(bool silent)
{
  {
    const std::lock_guard lock(fLock);
    fArmedPrefix.clear();
  }
  fSilent = silent;
  const char wake = 0;
  (void)!::write(fWake[1], &wake, 1);
}

void TStallProxy::SilenceFromNext(const QByteArray &prefix)
{
  const std::lock_guard lock(fLock);
  fArmedPrefix = prefix;
}

bool TStallProxy::Armed() const
{
  const std::lock_guard lock(fLock);
  return !fArmedPrefix.isEmpty();
}

std::vector<TStallProxy::TRequest> TStallProxy::Requests() const
{
  const std::lock_guard lock(fLock);
  return fRequests;
}

void TStallProxy::Note(TPair &pair, const char *data, size_t size)
{
  // Request lines: the first line of each request. A body (JSON) has no line
  // break of its own here, and the next request starts on a new line after
  // the blank line that ends the headers.
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\n') {
      QByteArray line = pair.Line.trimmed();
      pair.Line.clear();
      const qsizetype version = line.lastIndexOf(" HTTP/1.");
      const qsizetype query = line.indexOf('?');
      static const char *const kMethods[] = {"GET ", "PUT ", "POST ", "DELETE ", "HEAD "};
      bool request = false;
      for (const char *method : kMethods)
        request = request || line.startsWith(method);
      if (version > 0 && request) {
        line.truncate(query > 0 && query < version ? query : version);
        const std::lock_guard lock(fLock);
        // Set before the request is passed on, so that no byte of its
        // answer can slip through.
        if (!fArmedPrefix.isEmpty() && line.startsWith(fArmedPrefix)) {
          fArmedPrefix.clear();
          fSilent = true;
        }
        if (fNoteRequests)
          fRequests.push_back({TClock::now(), line, fSilent.load()});
      }
      continue;
    }
    if (pair.Line.size() < 512)
      pair.Line.append(c);
  }
}

void TStallProxy::Forward(TPair &pair, bool fromClient)
{
  char buffer[16384];
  const int from = fromClient ? pair.Client : pair.Server;
  const int to = fromClient ? pair.Server : pair.Client;
  const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
  if (n <= 0 && !fromClient && (fSilent || pair.Muted)) {
    // In a dead spot the server's closing is lost like its answers: the
    // terminal sees nothing until its own limit ends the exchange.
    pair.Muted = true;
    pair.ServerGone = true;
    ::close(pair.Server);
    pair.Server = -1;
    return;
  }
  if (n <= 0) {
    pair.Closed = true;
    return;
  }
  if (fromClient && pair.ServerGone)
    return;
  if (fromClient) {
    Note(pair, buffer, static_cast<size_t>(n));
    // The server answers only to its own name and port: the terminal names
    // the proxy's. (curl sends a request's headers in one piece.)
    QByteArray data(buffer, n);
    data.replace(fOwnHost, fUpstreamHost);
    if (!WriteAll(to, data.constData(), static_cast<size_t>(data.size())))
      pair.Closed = true;
    return;
  }
  if (fSilent || pair.Muted) {
    // The dead spot: the server's answer never arrives.
    pair.Muted = true;
    return;
  }
  if (!WriteAll(to, buffer, static_cast<size_t>(n)))
    pair.Closed = true;
}

void TStallProxy::Run()
{
  std::list<TPair> pairs;
  while (!fStop) {
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (it->Closed) {
        ::close(it->Client);
        if (it->Server >= 0)
          ::close(it->Server);
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
    std::vector<pollfd> polls{{fWake[0], POLLIN, 0}, {fListenFd, POLLIN, 0}};
    std::vector<std::pair<TPair *, bool>> owners{{nullptr, false}, {nullptr, false}};
    for (TPair &pair : pairs) {
      polls.push_back({pair.Client, POLLIN, 0});
      owners.emplace_back(&pair, true);
      if (pair.Server >= 0) {
        polls.push_back({pair.Server, POLLIN, 0});
        owners.emplace_back(&pair, false);
      }
    }
    if (::poll(polls.data(), polls.size(), 200) <= 0)
      continue;
    if (polls[0].revents) {
      char drain[64];
      while (::read(fWake[0], drain, sizeof drain) > 0) {
      }
    }
    if (polls[1].revents & POLLIN) {
      const int client = ::accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int server = Connect(fUpstreamPort);
        if (server < 0) {
          ::close(client);
        } else {
          const int yes = 1;
          ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
          TPair &pair = pairs.emplace_back();
          pair.Client = client;
          pair.Server = server;
        }
      }
    }
    for (size_t i = 2; i < polls.size(); ++i)
      if (polls[i].revents & (POLLIN | POLLHUP | POLLERR))
        if (!owners[i].first->Closed && (owners[i].second || owners[i].first->Server >= 0))
          Forward(*owners[i].first, owners[i].second);
  }
  for (TPair &pair : pairs) {
    ::close(pair.Client);
    if (pair.Server >= 0)
      ::close(pair.Server);
  }
}
