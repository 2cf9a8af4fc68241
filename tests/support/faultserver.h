#pragma once

#include "recordingserver.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A test server on 127.0.0.1 (ephemeral port) that misbehaves on request.
//
// It answers every request from a healthy handler (the same request and
// reply types as TRecordingServer) until a fault is armed; from then on the
// requests that the fault's matcher picks get the fault, all others stay
// healthy, so a test can reach a screen's step with good replies and make
// only the request under test fail:
//
//   TFaultServer server([](const TFaultServer::TRequest &r) { ... healthy ... });
//   ...reach the step...
//   server.SetFault(TFaultServer::TFault::Html500, TFaultServer::Matching("PUT", "/stocklocation"));
//   ...send the request under test...
//   server.ClearFault();                      // healthy again
//
// The server speaks HTTP/1.1 with keep-alive over plain sockets (so it can
// drop, reset or stall a connection at any byte) and answers "/api/jwt"
// itself: a token ("fault-free-token") while healthy.
//
// A dead spot is Silent: requests still arrive (and are recorded), no answer
// leaves, until ClearFault brings the server back.
//
// Every request that arrives is recorded (Requests), faulty or not. Thread-
// safe; the destructor stops at once (a stalled reply included).
class TFaultServer
{
public:
  using TRequest = TRecordingServer::TRequest;
  using TReply = TRecordingServer::TReply;
  using THandler = TRecordingServer::THandler;
  using TMatcher = std::function<bool(const TRequest &)>;

  enum class TFault {
    None,
    // Nothing listens on the port while armed (open connections are closed
    // too): every request, matched or not, is refused.
    Refused,
    // The healthy reply's headers and half its body, then a TCP reset.
    ResetMidReply,
    // The request is read in full, then the connection is closed without a
    // byte of reply.
    ClosedBeforeReply,
    // The request is read, no reply comes until the client gives up.
    SlowerThanTimeout,
    // 500 with an HTML error page.
    Html500,
    // 200, the healthy reply's body cut in half (a cut JSON object when the
    // healthy body is empty); Content-Length matches what is sent.
    TruncatedJson,
    // 200 with a 10 MB JSON array.
    Huge,
    // Every request, matched or not and "/api/jwt" too, is read and never
    // answered until the client hangs up: a dead spot as the server sees it.
    Silent,
    // New connections are not taken while armed (every request, matched or
    // not): the port's queue of connections is full, so a connect attempt
    // hangs until the client's connect time-out. Open connections go.
    NoAccept,
    // Bytes that are not HTTP instead of an answer, then the connection is
    // closed.
    NotHttp,
    // 200 with a Content-Length that is not a number.
    BrokenContentLength,
    // 200 with a header line of 200 KB.
    OversizeHeader,
    // 200 with its headers at once, then the body a byte every 20 ms, for
    // as long as the client listens.
    Trickle,
    // 401 whatever the credentials, also for a bearer token.
    Unauthorized,
    // The matched requests want a bearer token (401 without one) and
    // "/api/jwt" answers 500.
    TokenFails,
    // As TokenFails, but "/api/jwt" answers 200 without a token.
    TokenMissing,
  };

  static constexpr int kHugeBytes = 10 * 1024 * 1024;
  static constexpr const char *kToken = "fault-free-token";

  explicit TFaultServer(THandler healthy);
  ~TFaultServer();
  TFaultServer(const TFaultServer &) = delete;
  TFaultServer &operator=(const TFaultServer &) = delete;

  int Port() const;
  QString BaseURL() const;

  // Arm a fault for the requests `matches` picks (Refused, NoAccept and
  // Silent ignore it). When this returns with Refused, the port is closed,
  // with NoAccept its queue is full; when ClearFault returns, it listens
  // again.
  void SetFault(TFault fault, TMatcher matches);
  void ClearFault();

  // A matcher: this method and a path equal to `path` or below it.
  static TMatcher Matching(const QByteArray &method, const QByteArray &path);

  // Every request as it arrived, with the client's port (RemotePort): equal
  // ports mean a reused connection.
  QList<TRequest> Requests() const;
  // How many requests `matches` picks arrived.
  int Count(const TMatcher &matches) const;

  static QString FaultName(TFault fault);

private:
  struct TState;
  std::shared_ptr<TState> fState;
};
