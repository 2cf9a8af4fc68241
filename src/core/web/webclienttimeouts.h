#pragma once

// The limits of one exchange of the HTTP engine, in milliseconds (bytes for
// the low-speed limit). The figures fit a handheld on a warehouse Wi-Fi:
// a dead spot must end a request within seconds, because the worker stands
// in front of the shelf waiting and every other request waits behind it
// (one request on the wire at a time).
struct TWebClientTimeouts
{
  // Name lookup, TCP and TLS together. A connection on a working network
  // comes about in milliseconds; 5 s still covers two lost SYN packets (the
  // kernel sends again after 1 s and 3 s). A failed connect means the
  // request certainly never left.
  int ConnectMs = 5000;
  // From the moment the request goes out to the first byte of the answer,
  // for reads (GET). The server answers a lookup or a list in well under a
  // second; 10 s of silence is a dead spot or a hung server, not a slow one.
  // Only the first byte counts: a long list arriving slowly is not cut off
  // here (see the low-speed limit).
  int ReadAnswerMs = 10000;
  // The same for bookings (PUT, POST, DELETE). Twice the read figure: the
  // server writes to its database before it answers, and giving up on a
  // booking too early turns a good booking into "may have been booked".
  int BookingAnswerMs = 20000;
  // Once the answer has begun, at least LowSpeedBytes must arrive in every
  // LowSpeedWindowMs (about 200 bytes a second). The largest answer (a long
  // picking list, some hundred KB) comes at tens of KB a second even on a
  // poor link; a server trickling a few bytes a second is cut off after one
  // window instead of holding the request, and the request lock, for
  // minutes.
  int LowSpeedBytes = 1024;
  int LowSpeedWindowMs = 5000;
  // The whole exchange, connection included: the last bound for a server
  // that sends just fast enough to pass the low-speed limit. 60 s is ten
  // times what the largest answer needs on a poor link.
  int TotalMs = 60000;

  friend bool operator==(const TWebClientTimeouts &, const TWebClientTimeouts &) = default;
};
