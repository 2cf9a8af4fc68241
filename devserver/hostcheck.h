#pragma once

#include <string>

// Which Host headers a server bound to an address and port answers. A web
// page on this machine can reach a local server under a name of its own that
// resolves to 127.0.0.1 (DNS rebinding); the Host header still carries that
// name, so anything but this server's own names is refused:
//   - "localhost" and the bound address itself ("127.0.0.1", "[::1]"), with
//     the bound port; "localhost" bound also allows 127.0.0.1 and [::1];
//   - a wildcard bind (0.0.0.0 or ::) is reached under any of the machine's
//     addresses, so any IP address literal is allowed, but of the names only
//     "localhost" (a rebinding attack needs a name).
// A Host without a port means port 80. Names compare without regard to case.
class THostCheck
{
public:
  THostCheck(std::string bindAddress, int port);

  bool Allows(const std::string &host) const;
  // For a refusal's message: "127.0.0.1:8080 or localhost:8080".
  std::string Expected() const;

private:
  std::string fBind;  // lower case, IPv6 without brackets
  int fPort;
  bool fWildcard;
};
