#pragma once

// The three time-outs of the HTTP engine, in milliseconds.
//  - Connect: establishing the connection (name lookup, TCP, TLS).
//  - Send / Response: how long the exchange may go without any byte moving
//    while the request is sent or the reply awaited. The exchange as a whole
//    is bounded by the sum of the three, so a stalled or trickling server
//    always ends in a time-out error.
struct TWebClientTimeouts
{
  int ConnectMs = 60000;
  int SendMs = 60000;
  int ResponseMs = 60000;

  friend bool operator==(const TWebClientTimeouts &, const TWebClientTimeouts &) = default;
};
