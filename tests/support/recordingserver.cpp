#include "recordingserver.h"

#include <httplib.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

QByteArray TRecordingServer::TRequest::Header(const QByteArray &Name) const
{
  for (const auto &header : Headers) {
    if (header.first.compare(Name, Qt::CaseInsensitive) == 0)
      return header.second.isNull() ? QByteArray("") : header.second;
  }
  return {};
}

bool TRecordingServer::TRequest::HasHeader(const QByteArray &Name) const
{
  return !Header(Name).isNull();
}

struct TRecordingServer::TState
{
  httplib::Server Server;
  std::thread Thread;
  int Port = 0;

  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  bool Stopping = false;
  QList<TRequest> Requests;
  std::map<std::pair<QByteArray, QByteArray>, std::deque<TReply>> Queued;
  THandler Handler;
  TReply DefaultReply = TRecordingServer::Status(404);
  int InFlight = 0;
  int MaxInFlight = 0;

  void Handle(const httplib::Request &req, httplib::Response &res);
  TReply Choose(const TRequest &request);
};

TRecordingServer::TReply TRecordingServer::TState::Choose(const TRequest &request)
{
  THandler handler;
  {
    std::lock_guard lock(Mutex);
    const auto it = Queued.find({request.Method, request.Path});
    if (it != Queued.end() && !it->second.empty()) {
      TReply reply = it->second.front();
      it->second.pop_front();
      return reply;
    }
    handler = Handler;
    if (!handler)
      return DefaultReply;
  }
  // The handler runs outside the lock, so it may use the accessors.
  return handler(request);
}

void TRecordingServer::TState::Handle(const httplib::Request &req, httplib::Response &res)
{
  TRequest request;
  request.Method = QByteArray::fromStdString(req.method);
  request.Target = QByteArray::fromStdString(req.target);
  const qsizetype question = request.Target.indexOf('?');
  request.Path = question < 0 ? request.Target : request.Target.left(question);
  request.Query = question < 0 ? QByteArray() : request.Target.mid(question + 1);
  for (const auto &[name, value] : req.headers)
    request.Headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
  request.Body = QByteArray::fromStdString(req.body);
  request.RemotePort = req.remote_port;

  {
    std::lock_guard lock(Mutex);
    Requests.append(request);
    ++InFlight;
    MaxInFlight = std::max(MaxInFlight, InFlight);
  }
  Changed.notify_all();

  TReply reply;
  try {
    reply = Choose(request);
  } catch (...) {
    reply = TRecordingServer::Status(500);
  }

  if (reply.DelayMs > 0) {
    std::unique_lock lock(Mutex);
    Changed.wait_for(lock, std::chrono::milliseconds(reply.DelayMs), [this] { return Stopping; });
  }

  res.status = reply.Status;
  for (const auto &header : reply.Headers)
    res.set_header(header.first.toStdString(), header.second.toStdString());
  if (reply.CloseMidReply) {
    // Announce the whole body, send the first half, then fail the write:
    // the library drops the connection.
    auto body = std::make_shared<std::string>(reply.Body.toStdString());
    res.set_content_provider(body->size(), reply.ContentType.toStdString(),
                             [body](size_t offset, size_t, httplib::DataSink &sink) {
                               const size_t half = body->size() / 2;
                               if (offset < half) {
                                 sink.write(body->data() + offset, half - offset);
                                 return true;
                               }
                               return false;
                             });
  } else if (!reply.Body.isEmpty()) {
    res.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
  }

  {
    std::lock_guard lock(Mutex);
    --InFlight;
  }
}

TRecordingServer::TRecordingServer() : fState(std::make_unique<TState>())
{
  TState *state = fState.get();
  const auto handler = [state](const httplib::Request &req, httplib::Response &res) { state->Handle(req, res); };
  const std::string any = ".*";
  state->Server.Get(any, handler);
  state->Server.Post(any, handler);
  state->Server.Put(any, handler);
  state->Server.Patch(any, handler);
  state->Server.Delete(any, handler);
  state->Server.Options(any, handler);
  state->Server.set_keep_alive_max_count(1000);
  // An idle keep-alive connection holds a worker until this time-out runs
  // out, and stop() waits for the workers: keep it short so tests end fast.
  state->Server.set_keep_alive_timeout(1);
  // Headers and body go out in two writes; without TCP_NODELAY the second
  // waits for the client's delayed acknowledgement (about 40 ms a reply).
  state->Server.set_tcp_nodelay(true);
  // Large test bodies (tens of megabytes) are accepted.
  state->Server.set_payload_max_length(256u * 1024u * 1024u);

  state->Port = state->Server.bind_to_any_port("127.0.0.1");
  state->Thread = std::thread([state] { state->Server.listen_after_bind(); });
  const QDeadlineTimer deadline(5000);
  while (!state->Server.is_running() && !deadline.hasExpired())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TRecordingServer::~TRecordingServer()
{
  {
    std::lock_guard lock(fState->Mutex);
    fState->Stopping = true;
  }
  fState->Changed.notify_all();
  fState->Server.stop();
  if (fState->Thread.joinable())
    fState->Thread.join();
}

int TRecordingServer::Port() const
{
  return fState->Port;
}

QString TRecordingServer::BaseURL() const
{
  return QStringLiteral("http://127.0.0.1:") + QString::number(fState->Port);
}

void TRecordingServer::Enqueue(const QByteArray &Method, const QByteArray &Path, const TReply &Reply)
{
  std::lock_guard lock(fState->Mutex);
  fState->Queued[{Method, Path}].push_back(Reply);
}

void TRecordingServer::SetHandler(THandler Handler)
{
  std::lock_guard lock(fState->Mutex);
  fState->Handler = std::move(Handler);
}

void TRecordingServer::SetDefaultReply(const TReply &Reply)
{
  std::lock_guard lock(fState->Mutex);
  fState->DefaultReply = Reply;
}

TRecordingServer::TReply TRecordingServer::Json(const QByteArray &Body, int Status)
{
  TReply reply;
  reply.Status = Status;
  reply.Body = Body;
  return reply;
}

TRecordingServer::TReply TRecordingServer::Status(int Status)
{
  TReply reply;
  reply.Status = Status;
  return reply;
}

QList<TRecordingServer::TRequest> TRecordingServer::Requests() const
{
  std::lock_guard lock(fState->Mutex);
  return fState->Requests;
}

int TRecordingServer::RequestCount() const
{
  std::lock_guard lock(fState->Mutex);
  return static_cast<int>(fState->Requests.size());
}

TRecordingServer::TRequest TRecordingServer::LastRequest() const
{
  std::lock_guard lock(fState->Mutex);
  return fState->Requests.isEmpty() ? TRequest{} : fState->Requests.constLast();
}

void TRecordingServer::ClearRequests()
{
  std::lock_guard lock(fState->Mutex);
  fState->Requests.clear();
}

int TRecordingServer::MaxConcurrency() const
{
  std::lock_guard lock(fState->Mutex);
  return fState->MaxInFlight;
}

bool TRecordingServer::WaitForRequests(int Count, int TimeoutMs) const
{
  std::unique_lock lock(fState->Mutex);
  return fState->Changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                                  [&] { return fState->Requests.size() >= Count; });
}
