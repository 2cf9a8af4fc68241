#include "requestdeadlines.h"

#include <sys/socket.h>

#include <algorithm>

struct TRequestDeadlines::TConnection
{
  int Socket = -1;
  TClock::time_point Since;  // the current request's time starts here
  std::size_t BodyBytes = 0;
  bool Receiving = true;  // the current request is not complete yet
  bool Cut = false;
};

TRequestDeadlines::TRequestDeadlines(const TSettings &settings, std::function<void(const TReport &)> report)
  : fSettings(settings)
  , fReport(std::move(report))
{
  fWatchdog = std::thread([this] { Watch(); });
}

TRequestDeadlines::~TRequestDeadlines()
{
  {
    std::lock_guard lock(fMutex);
    fStopping = true;
  }
  fWake.notify_all();
  fWatchdog.join();
}

TRequestDeadlines::TConnection *TRequestDeadlines::Opened(int socket)
{
  auto owned = std::make_unique<TConnection>();
  TConnection *connection = owned.get();
  connection->Socket = socket;
  connection->Since = TClock::now();
  std::lock_guard lock(fMutex);
  fOpen.emplace(connection, std::move(owned));
  ++fLive;
  if (fLive > fSettings.Cap) {
    TConnection *oldest = nullptr;
    for (const auto &[key, open] : fOpen)
      if (open->Receiving && !open->Cut && key != connection && (!oldest || open->Since < oldest->Since))
        oldest = key;
    if (oldest) {
      Cut(*oldest);
      ++fCuts.Evicted;
    }
  }
  return connection;
}

void TRequestDeadlines::Closed(TConnection *connection)
{
  std::lock_guard lock(fMutex);
  const auto it = fOpen.find(connection);
  if (it == fOpen.end())
    return;
  if (!it->second->Cut)
    --fLive;
  fOpen.erase(it);
}

void TRequestDeadlines::Answering(TConnection *connection)
{
  std::lock_guard lock(fMutex);
  connection->Receiving = false;
}

void TRequestDeadlines::Finished(TConnection *connection)
{
  std::lock_guard lock(fMutex);
  connection->Receiving = true;
  connection->Since = TClock::now();
  connection->BodyBytes = 0;
}

void TRequestDeadlines::BodyArrived(TConnection *connection, std::size_t bytes)
{
  std::lock_guard lock(fMutex);
  connection->BodyBytes += bytes;
}

TRequestDeadlines::TClock::time_point TRequestDeadlines::Deadline(const TConnection &connection) const
{
  const auto earned =
    std::chrono::milliseconds(connection.BodyBytes * 1000 / std::max<std::size_t>(1, fSettings.BytesPerSecond));
  return connection.Since + fSettings.Limit + earned;
}

void TRequestDeadlines::Cut(TConnection &connection)
{
  // Both directions: the HTTP layer reads the end of the stream, the client
  // sees its connection end.
  shutdown(connection.Socket, SHUT_RDWR);
  connection.Cut = true;
  --fLive;
}

void TRequestDeadlines::Watch()
{
  std::unique_lock lock(fMutex);
  auto lastReport = TClock::now();
  while (!fStopping) {
    const auto now = TClock::now();
    auto next = now + std::chrono::seconds(1);
    for (auto &[key, connection] : fOpen) {
      if (!connection->Receiving || connection->Cut)
        continue;
      const auto due = Deadline(*connection);
      if (due <= now) {
        Cut(*connection);
        ++fCuts.Overdue;
      } else {
        next = std::min(next, due);
      }
    }
    if ((fCuts.Overdue || fCuts.Evicted) && now - lastReport >= std::chrono::seconds(1)) {
      const TReport report = fCuts;
      fCuts = {};
      lastReport = now;
      if (fReport) {
        lock.unlock();
        fReport(report);
        lock.lock();
        continue;
      }
    }
    fWake.wait_until(lock, next);
  }
}
