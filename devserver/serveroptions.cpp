#include "serveroptions.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>

namespace {

template <typename T> bool ParseNumber(const std::string &text, T &value, T min, T max)
{
  T parsed{};
  const char *end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
  if (ec != std::errc() || ptr != end || text.empty() || parsed < min || parsed > max)
    return false;
  value = parsed;
  return true;
}

bool ReadPasswordFile(const std::string &path, std::string &password)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r')
    password.pop_back();
  return true;
}

}  // namespace

const char *TServerOptions::AuthModeName(TAuthMode mode)
{
  switch (mode) {
  case TAuthMode::None: return "none";
  case TAuthMode::Basic: return "basic";
  case TAuthMode::Jwt: return "jwt";
  }
  return "none";
}

TServerOptionsParseResult TServerOptions::Parse(const std::vector<std::string> &args)
{
  TServerOptions o;
  auto fail = [](std::string text) { return TServerOptionsParseResult{std::nullopt, std::move(text)}; };

  using Setter = std::function<bool(const std::string &, std::string &)>;
  const std::map<std::string, Setter> valued = {
    {"--db",
     [&](const std::string &v, std::string &err) {
       if (v.empty()) {
         err = "--db needs a file name";
         return false;
       }
       o.DbPath = v;
       return true;
     }},
    {"--port",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber(v, o.Port, 0, 65535)) {
         err = "--port must be a number from 0 to 65535";
         return false;
       }
       return true;
     }},
    {"--bind",
     [&](const std::string &v, std::string &err) {
       if (v.empty()) {
         err = "--bind needs an address";
         return false;
       }
       o.Bind = v;
       return true;
     }},
    {"--auth",
     [&](const std::string &v, std::string &err) {
       if (v == "none")
         o.Auth = TAuthMode::None;
       else if (v == "basic")
         o.Auth = TAuthMode::Basic;
       else if (v == "jwt")
         o.Auth = TAuthMode::Jwt;
       else {
         err = "--auth must be none, basic or jwt";
         return false;
       }
       return true;
     }},
    {"--user",
     [&](const std::string &v, std::string &) {
       o.User = v;
       return true;
     }},
    {"--password",
     [&](const std::string &v, std::string &) {
       o.Password = v;
       return true;
     }},
    {"--password-file",
     [&](const std::string &v, std::string &err) {
       if (!ReadPasswordFile(v, o.Password)) {
         err = "cannot read the password file " + v;
         return false;
       }
       return true;
     }},
    {"--token-lifetime",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber<std::int64_t>(v, o.TokenLifetimeSeconds, 1, 31LL * 24 * 3600)) {
         err = "--token-lifetime must be a number of seconds from 1 to 2678400";
         return false;
       }
       return true;
     }},
    {"--max-request-size",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber<std::size_t>(v, o.MaxRequestSize, 64, std::size_t(256) * 1024 * 1024)) {
         err = "--max-request-size must be a number of bytes from 64 to 268435456";
         return false;
       }
       return true;
     }},
    {"--delay-ms",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber(v, o.DelayMs, 0, 60000)) {
         err = "--delay-ms must be a number of milliseconds from 0 to 60000";
         return false;
       }
       return true;
     }},
    {"--request-timeout",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber(v, o.RequestTimeoutSeconds, 1, 600)) {
         err = "--request-timeout must be a number of seconds from 1 to 600";
         return false;
       }
       return true;
     }},
    {"--max-connections",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber(v, o.MaxConnections, 1, 10000)) {
         err = "--max-connections must be a number from 1 to 10000";
         return false;
       }
       return true;
     }},
    {"--threads",
     [&](const std::string &v, std::string &err) {
       if (!ParseNumber(v, o.Threads, 1, 256)) {
         err = "--threads must be a number from 1 to 256";
         return false;
       }
       return true;
     }},
  };
  const std::map<std::string, bool *> flags = {
    {"--seed-large", &o.SeedLarge}, {"--quiet", &o.Quiet}, {"--help", &o.ShowHelp}, {"-h", &o.ShowHelp},
    {"--version", &o.ShowVersion},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (auto f = flags.find(name); f != flags.end()) {
      if (value)
        return fail(name + " takes no value");
      *f->second = true;
      continue;
    }
    auto v = valued.find(name);
    if (v == valued.end())
      return fail("unknown option " + name + " (see --help)");
    if (!value) {
      if (i + 1 >= args.size())
        return fail(name + " needs a value");
      value = args[++i];
    }
    std::string err;
    if (!v->second(*value, err))
      return fail(err);
  }

  if (o.ShowHelp || o.ShowVersion)
    return {o, {}};
  if (o.Auth != TAuthMode::None && (o.User.empty() || o.Password.empty()))
    return fail(std::string("--auth ") + AuthModeName(o.Auth) +
                " needs --user and --password (or --password-file): there are no built-in credentials");
  if (o.User.find(':') != std::string::npos)
    return fail("--user must not contain ':' (Basic credentials separate user and password with it)");
  return {o, {}};
}

std::string TServerOptions::HelpText()
{
  return R"(Usage: tarnwick-devserver [OPTIONS]

A local stand-in for the Tarnwick back-office server: the mobile REST interface
that the Tarnscan scanner app talks to, over one SQLite database file that is
created and filled with a small demo shop on first start.

Options:
  --db PATH               SQLite database file (default: tarnwick-devserver.db in
                          the current folder). Created and seeded when missing.
                          ":memory:" keeps everything in memory for one run.
  --port N                TCP port (default 8080). 0 picks a free port.
  --bind ADDRESS          address to listen on (default 127.0.0.1). Requests
                          must name the server in their Host header, with the
                          port: localhost or the bound address (127.0.0.1,
                          [::1]); bound to localhost, any of the three. Bound
                          to 0.0.0.0 or ::, any IP address is taken but of
                          the names only localhost. Others get 421 (a page
                          on this machine cannot reach the server through
                          a name of its own, DNS rebinding).
  --auth MODE             none (default), basic or jwt:
                            none   every request is accepted;
                            basic  every request needs HTTP Basic credentials;
                            jwt    every request needs "Authorization: Bearer
                                   TOKEN"; GET /api/jwt with Basic credentials
                                   hands out a token.
  --user NAME             user name for basic and jwt (required for them).
  --password TEXT         password for basic and jwt (required for them; prefer
                          --password-file, the command line is visible to
                          other local users).
  --password-file PATH    read the password from the first line of PATH.
  --token-lifetime SECS   lifetime of the tokens from /api/jwt (default 3600).
                          Tokens are HMAC-SHA256 signed with a key made at
                          random on each start, so a restart ends them all.
  --max-request-size N    largest request body accepted, in bytes (default
                          1048576); reported as MaxRequestSize by /api/system.
                          A larger Content-Length is answered 413 and the body
                          is never kept: up to 16 MiB of it is read and
                          dropped first (so a client that sends it all before
                          reading still sees the 413), a larger one is not
                          read and the connection is closed.
  --threads N             threads that answer requests (default 8). A slow
                          client holds no thread while it sends or reads.
  --max-connections N     open connections at once (default 256). One more,
                          and the oldest request still arriving is cut to
                          make room. A connection silent for 10 seconds is
                          closed.
  --request-timeout SECS  time for each request's line, headers and body to
                          arrive (default 10), counted from the connection's
                          start or the end of its previous request; a body
                          arriving at 16 KiB/s or faster earns the time it
                          needs. A request not in by then is cut, however
                          busy its client.
  --delay-ms N            answer every request N milliseconds late (default 0),
                          like a server on a slow shop network: scans typed
                          while the app waits can be tried by hand.
  --seed-large            also add 10,000 products, purchase order 9001 and
                          picking list 9002 of 10,000 lines each (benchmarks).
  --quiet                 no request log on standard error.
  --version               print the version and stop.
  -h, --help              print this help and stop.

Once listening, the first line on standard output reads
  listening on ADDRESS:PORT
Ctrl-C or SIGTERM stops the server cleanly.

Exit status:
  0  stopped by Ctrl-C or SIGTERM, or --help or --version was given
  1  it could not start or failed while serving: the database could not be
     opened or created, the address or port could not be bound
  2  the command line is wrong: an unknown option, a missing or invalid
     value, an unreadable password file, --auth basic or jwt without user and
     password

Endpoints (JSON):
  GET    /api/system                          server description (open)
  GET    /api/jwt                             {"token": ...} (Basic credentials)
  GET    /product?code=CODE&embed=stock,barcode,reordercode
                                              CODE: a barcode, stock code or PLU
  PUT    /scannerlink/USER/PLU                {"Qty": q} adds q to USER's list
  GET    /scannerlink/USER                    USER's scanner list
  GET    /purchaseorder/NO?embed=line         purchase order with its lines
  PUT    /purchaseorder/NO/LINE               {"Delivery": packs} sets DELIVERY
  POST   /barcode                             adds a barcode to a product
  GET    /picking/NO?embed=line               {"Response": picking list}
  PUT    /picking/NO/PLU                      {"Picked": q, "Location": L}
                                              adds q to Picked; {"Result": ...}
  PUT    /stocklocation                       [{"Location","PLUCode","Quantity"}]
                                              adds signed quantities per location
  GET    /stocklocation?plucode=PLU           a product's stock per location
  GET    /api/labelprinting/USER              USER's queued label requests
  GET    /api/labelprinting/USER/PLU          one queued label request
  POST   /api/labelprinting/USER/PLU          {"PLUCode","Quantity","Price"}:
                                              adds Quantity to the queued count,
                                              a non-zero Price replaces the price
  DELETE /api/labelprinting/USER              clears USER's label requests

Request bodies (PUT, POST) must come with a Content-Length (411 otherwise),
without a Content-Encoding (415) and as application/json (415), nested at
most 64 levels deep with at most 10,000 values (400). A repeated Host,
Content-Length or Transfer-Encoding header is refused (400) and the
connection closed. Bodies over 16 KiB share 24 MiB among all connections;
one that does not fit is answered 503 with Retry-After. A request line and
headers of more than about 32 KiB are refused (414 or 431) and the
connection is closed. Replies are always whole (no Range requests). After 3
wrong Basic credentials from one address, each further refusal (401) comes
later, from 0.5 s growing to 5 s, until right credentials or a quiet minute.
Refusals answer 4xx with {"status": N, "error": REASON, "message": TEXT}.
)";
}
