#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// A scripted HTTP server for tests, on 127.0.0.1 with an ephemeral port.
//
// It records every request as it arrived and answers from a script:
//
//   TRecordingServer server;                  // listening once constructed
//   server.Enqueue("GET", "/product",         // one canned reply, used once
//                  TRecordingServer::Json(R"({"PLUCODE":1})"));
//   server.SetHandler([](const TRecordingServer::TRequest &r) {
//     if (r.Header("Authorization").isEmpty())  // or a reply computed
//       return TRecordingServer::Status(401);   // for each request
//     return TRecordingServer::Json("{}");
//   });
//   TWebMobileClient client(server.BaseURL(), u"user"_s, u"pw"_s);
//   ...
//   QCOMPARE(server.Requests().at(0).Target, "/product?code=A");
//
// How a reply is chosen for a request: the oldest reply queued with Enqueue
// for its method and path (the path without the query, exactly as sent)
// is taken and removed; when there is none, the handler (SetHandler) is
// asked; without a handler the default reply is used (404 with an empty
// body unless changed by SetDefaultReply).
//
// Replies can be delayed (DelayMs) or cut off (CloseMidReply: the headers
// announce the whole body, half of it is sent, then the connection is
// closed). A delayed reply is abandoned at once when the server stops, so a
// test never waits for a long delay at its end.
//
// The server runs on its own thread (plus the HTTP library's worker pool).
// Every accessor is thread-safe. The destructor stops the server and joins
// its thread. Connections are kept alive between requests, so a client that
// reuses its connection shows one RemotePort across its requests.
class TRecordingServer
{
public:
  struct TRequest
  {
    QByteArray Method;                             // "GET", "POST", ...
    QByteArray Target;                             // path and query as sent: "/product?code=A%20B"
    QByteArray Path;                               // Target up to the "?"
    QByteArray Query;                              // Target after the "?" (empty when there is none)
    QList<QPair<QByteArray, QByteArray>> Headers;  // as received
    QByteArray Body;
    int RemotePort = 0;  // client's port: equal ports mean a reused connection

    // The value of a header (case-insensitive name), or a null array.
    QByteArray Header(const QByteArray &Name) const;
    bool HasHeader(const QByteArray &Name) const;
  };

  struct TReply
  {
    int Status = 200;  // sent with its standard reason phrase
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray ContentType = QByteArrayLiteral("application/json");
    QByteArray Body;
    int DelayMs = 0;             // wait this long before answering
    bool CloseMidReply = false;  // send half the body, then drop the connection
  };

  using THandler = std::function<TReply(const TRequest &)>;

  TRecordingServer();
  ~TRecordingServer();
  TRecordingServer(const TRecordingServer &) = delete;
  TRecordingServer &operator=(const TRecordingServer &) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>": a full address (scheme, host and port).
  QString BaseURL() const;

  // Script.
  void Enqueue(const QByteArray &Method, const QByteArray &Path, const TReply &Reply);
  void SetHandler(THandler Handler);
  void SetDefaultReply(const TReply &Reply);

  // Canned replies.
  static TReply Json(const QByteArray &Body, int Status = 200);
  // A reply with only a status (and an empty body).
  static TReply Status(int Status);

  // What arrived, in order of arrival.
  QList<TRequest> Requests() const;
  int RequestCount() const;
  TRequest LastRequest() const;
  void ClearRequests();

  // Most requests that were being handled at the same time.
  int MaxConcurrency() const;

  // Wait until at least Count requests have arrived; false on time-out.
  bool WaitForRequests(int Count, int TimeoutMs = 5000) const;

private:
  struct TState;
  std::unique_ptr<TState> fState;
};
