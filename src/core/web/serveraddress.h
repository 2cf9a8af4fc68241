#pragma once

#include <QString>

// The one reading of the server address as the user typed it into the
// settings, used wherever the address is used: the client's requests, the
// settings screen (what it saves, tests and warns about) and the menu's line.
//
// An address names its scheme ("http://" or "https://"); one typed without
// ("127.0.0.1:41447", "backoffice") is read as http://, the way a browser
// reads it. Blanks at either end are not part of it. Requests go to the
// server's default port 8080 when the address names none.
class TServerAddress final
{
public:
  TServerAddress() = delete;

  static constexpr int kDefaultPort = 8080;

  // The address with its scheme: "127.0.0.1:41447" gives
  // "http://127.0.0.1:41447"; an address with a scheme stays as it is
  // (whatever the scheme; the client speaks http and https only). Empty
  // stays empty.
  static QString WithScheme(const QString &address);
  // What requests are built on: WithScheme, and ":8080" after the host when
  // no port follows it ("http://server/api" gives
  // "http://server:8080/api", "http://[::1]" gives "http://[::1]:8080").
  static QString ForRequests(const QString &address);
  // Whether two addresses name the same server by this reading
  // ("127.0.0.1:9" and "http://127.0.0.1:9" do).
  static bool SameServer(const QString &a, const QString &b);

  // The host as the URL has it ("[::1]" gives "::1"), or empty.
  static QString Host(const QString &address);
  // Host and port for a sentence: "127.0.0.1:41447", "[::1]:8080",
  // "backoffice:8080" (the default port when none is named); the address as
  // typed when it names no host.
  static QString Place(const QString &address);
};
