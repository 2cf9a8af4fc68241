#pragma once

class EWebClientError;

// Why a server could not be reached or did not answer as one, in the terms
// of whoever sets the terminal up (the Configuration screen's connection
// test words each one), read from an engine failure.
enum class TReachFailure {
  NoSuchHost,      // the name is not known (or no name server answers)
  NothingListens,  // the connection was refused: nothing listens on that port (or no route to it)
  NoAnswer,        // no connection or no answer in time: a wrong address, a firewall, no network
  NotTrusted,      // https: the server's certificate is not trusted (or not for that name)
  NotSecure,       // https: no secure connection came about (an http server, most likely)
  NotHttp,         // something answered, but not with HTTP the client reads
  BadAddress,      // not an address the client can use (a scheme other than http or https)
  Other
};

TReachFailure ReachFailureOf(const EWebClientError &failure);
