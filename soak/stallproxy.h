#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TCP proxy on 127.0.0.1 in front of the development server that can go
// silent on command: a dead spot as the terminal meets it. While silent,
// connections are still taken and what the terminal sends still reaches the
// server (requests arrive and bookings are done), but nothing the server
// answers goes back, not even the server's closing of the connection. An
// answer held back that way is lost for good: its connection stays mute
// until the terminal gives up on it and closes it.
// Once the silence ends, other connections work as before.
//
// It notes when each request line it forwards passed (method and target),
// so a run can tell when probes and scans reached the server, and whether
// the proxy was silent then.
//
// Runs on a thread of its own (plain sockets and poll), so the driver's UI
// thread neither slows nor stalls it. Thread-safe.
class TStallProxy
{
public:
  using TClock = std::chrono::steady_clock;

  struct TRequest
  {
    TClock::time_point Time;
    QByteArray Line;  // "GET /api/system"
    bool Silent = false;
  };

  // `noteRequests`: keep the request lines (Requests); a long run does
  // without, so that the proxy does not grow in the process it measures.
  TStallProxy(int upstreamPort, bool noteRequests);
  ~TStallProxy();
  TStallProxy(const TStallProxy &) = delete;
  TStallProxy &operator=(const TStallProxy &) = delete;

  // The port the terminal connects to.
  int Port() const { return fPort; }

  // Silent or not from now on (and no longer armed, see below).
  void SetSilent(bool silent);
  bool Silent() const { return fSilent; }
  // Silent from the next request whose line starts with `prefix` ("PUT "):
  // that request still reaches the server, its answer is the first one held
  // back. A dead spot that begins while a booking is on its way.
  void SilenceFromNext(const QByteArray &prefix);
  // Whether the proxy waits for such a request.
  bool Armed() const;

  // The request lines forwarded so far, in order (none unless noted).
  std::vector<TRequest> Requests() const;

private:
  struct TPair;
  void Run();
  void Forward(TPair &pair, bool fromClient);
  void Note(TPair &pair, const char *data, size_t size);

  int fUpstreamPort;
  bool fNoteRequests;
  int fListenFd = -1;
  int fPort = 0;
  int fWake[2] = {-1, -1};
  QByteArray fOwnHost;       // the Host header the terminal sends
  QByteArray fUpstreamHost;  // what the server wants instead
  std::atomic<bool> fSilent{false};
  std::atomic<bool> fStop{false};
  mutable std::mutex fLock;
  std::vector<TRequest> fRequests;  // guarded by fLock
  QByteArray fArmedPrefix;          // guarded by fLock; empty when not armed
  std::thread fThread;
};
