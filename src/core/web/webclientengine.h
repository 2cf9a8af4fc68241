#pragma once

#include "httpresponse.h"
#include "webclienttimeouts.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

// The HTTP engine under TWebClient: one persistent connection handle, so
// consecutive exchanges reuse the open connection.
//
// Limits (TWebClientTimeouts): the connect time-out; the time from the
// request going out to the first byte of the answer, shorter for reads
// (GET) than for bookings (PUT, POST, DELETE); a low-speed limit once the
// answer has begun; a bound on the whole exchange. Every failure raises
// EWebClientError, which says from the exchange itself whether the request
// may have left: only a request that never got a connection, or whose body
// was never handed to the connection, certainly did not.
//
// Like a browser's request object it keeps its request headers and
// time-outs between exchanges: whoever performs an exchange sets the headers
// it needs first. Server certificates on https addresses are always
// verified; redirects are not followed; only http and https are spoken.
//
// One thread at a time: the engine takes no lock of its own.
class TWebClientEngine
{
public:
  // Replies longer than this are cut off with an EWebClientError of kind
  // TooLarge. The server's largest replies (a product with all its rows, a
  // long picking list) are far below it.
  static constexpr std::size_t kMaxReplyBytes = 16u * 1024u * 1024u;

  TWebClientEngine();
  ~TWebClientEngine();
  TWebClientEngine(const TWebClientEngine &) = delete;
  TWebClientEngine &operator=(const TWebClientEngine &) = delete;

  // Set or replace a request header; an empty value is sent as an empty
  // header. RemoveHeader stops sending it.
  void SetHeader(const QByteArray &name, const QByteArray &value);
  void RemoveHeader(const QByteArray &name);
  // The current value of a header, or a null array when it is not set.
  QByteArray Header(const QByteArray &name) const;

  TWebClientTimeouts Timeouts() const;
  void SetTimeouts(const TWebClientTimeouts &timeouts);

  // The next exchange opens a new connection; connections kept from before
  // are closed. After an outage a kept-alive connection may be dead without
  // either side knowing, and a booking sent on it would end as "may have
  // been booked" although a new connection would have carried it.
  void ForgetConnection();

  // Perform one exchange: Method is "GET", "POST", "PUT" or "DELETE"; Body,
  // when given, is sent as the request body. Returns whatever final status
  // the server sent. Engine failures raise EWebClientError.
  THTTPResponse Execute(const QByteArray &method, const QString &url, const QByteArray *body = nullptr);

private:
  struct TState;
  std::unique_ptr<TState> fState;
};
