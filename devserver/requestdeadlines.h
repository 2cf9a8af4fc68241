#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Gives every request a deadline for its request line, headers and body,
// whatever the client does meanwhile: a byte now and then keeps a connection
// past the idle time-out, never past its deadline. The time counts from the
// connection's accept, or from the end of the previous request on a kept-alive
// connection (so a client that keeps its connection between bookings is never
// cut in the middle of one). Each body byte that arrives buys 1/BytesPerSecond
// of a second more, so a large body at a sane rate is never cut, and a body
// that trickles gains nothing. Once a request is complete it has no deadline
// while it is answered (a held answer included).
//
// An overdue connection is cut with shutdown() on its socket: the HTTP layer
// then sees the end of the stream and closes it itself. The socket is never
// closed here, and it is shut down only under the lock that Closed() takes,
// which the HTTP layer calls before it closes the socket, so a number reused
// for another connection is never touched.
//
// At most Cap connections are kept: one more, and the oldest connection whose
// request is not complete is cut, so that when every slot is held by slow
// clients a new client with a complete request is still answered. (The HTTP
// layer's own limit must be above Cap, or it refuses the newcomer first.)
//
// Thread-safe: the HTTP layer's threads call in at once. A watchdog thread
// of its own cuts the overdue connections; the destructor stops it.
class TRequestDeadlines
{
public:
  struct TSettings
  {
    std::chrono::milliseconds Limit{10000};
    std::size_t BytesPerSecond = 16 * 1024;
    std::size_t Cap = 256;
  };

  // What the watchdog cut since its last report (for the log).
  struct TReport
  {
    std::size_t Overdue = 0;  // deadline passed
    std::size_t Evicted = 0;  // cut to make room for a newer connection
  };

  // One connection (opaque: the HTTP layer keeps the pointer with the
  // connection and hands it back).
  struct TConnection;

  // `report` is called on the watchdog thread, at most once a second, when
  // connections were cut; it may be empty.
  TRequestDeadlines(const TSettings &settings, std::function<void(const TReport &)> report);
  ~TRequestDeadlines();
  TRequestDeadlines(const TRequestDeadlines &) = delete;
  TRequestDeadlines &operator=(const TRequestDeadlines &) = delete;

  // A connection was accepted; its first request's time starts now. Returns
  // the handle, owned here until Closed().
  TConnection *Opened(int socket);
  // The HTTP layer is about to close the connection's socket.
  void Closed(TConnection *connection);
  // The request is complete: no deadline while it is answered.
  void Answering(TConnection *connection);
  // The answer went out on a kept-alive connection: the next request's time
  // starts now.
  void Finished(TConnection *connection);
  // Body bytes of the current request arrived.
  void BodyArrived(TConnection *connection, std::size_t bytes);

private:
  using TClock = std::chrono::steady_clock;

  TClock::time_point Deadline(const TConnection &connection) const;
  void Cut(TConnection &connection);  // fMutex held
  void Watch();

  TSettings fSettings;
  std::function<void(const TReport &)> fReport;
  std::mutex fMutex;
  std::condition_variable fWake;
  bool fStopping = false;                                       // guarded by fMutex
  std::map<TConnection *, std::unique_ptr<TConnection>> fOpen;  // guarded by fMutex
  std::size_t fLive = 0;                                        // open and not cut, guarded by fMutex
  TReport fCuts;                                                // since the last report, guarded by fMutex
  std::thread fWatchdog;
};
