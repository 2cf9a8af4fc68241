// tarnwick-devserver: a local stand-in for the Tarnwick back-office server, so
// that the Tarnscan app can be run, shown and tested on one machine.

#include "authenticator.h"
#include "database.h"
#include "demoseeder.h"
#include "devserver.h"
#include "mobilestore.h"
#include "serveroptions.h"
#include "signalwatcher.h"

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef TARNWICK_DEVSERVER_VERSION
#define TARNWICK_DEVSERVER_VERSION "0"
#endif

namespace {

bool IsLoopback(const std::string &address)
{
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// Lets a signal that arrives at any moment stop the server: before the server
// exists it is remembered, afterwards it stops it.
class StopSwitch
{
public:
  void Request()
  {
    std::lock_guard lock(fMutex);
    fRequested = true;
    if (fServer)
      fServer->Stop();
  }
  void Attach(TDevServer *server)
  {
    std::lock_guard lock(fMutex);
    fServer = server;
    if (fServer && fRequested)
      fServer->Stop();
  }
  bool Requested()
  {
    std::lock_guard lock(fMutex);
    return fRequested;
  }

private:
  std::mutex fMutex;
  TDevServer *fServer = nullptr;
  bool fRequested = false;
};

}  // namespace

int main(int argc, char **argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = TServerOptions::Parse(args);
  if (!parsed.Options) {
    std::fprintf(stderr, "tarnwick-devserver: %s\n", parsed.Error.c_str());
    return 2;
  }
  const TServerOptions &options = *parsed.Options;
  if (options.ShowHelp) {
    std::fputs(TServerOptions::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.ShowVersion) {
    std::printf("tarnwick-devserver %s\n", TARNWICK_DEVSERVER_VERSION);
    return 0;
  }

  // Blocks of 128 KiB and more (request bodies, large replies) come straight
  // from the system and go straight back when freed, whichever thread frees
  // them: a burst of large requests leaves no memory behind. (A fixed
  // threshold also keeps glibc from raising it after such a burst.)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::signal(SIGPIPE, SIG_IGN);
  StopSwitch stopSwitch;
  // Before any other thread starts, so that all of them leave the two signals to it.
  TSignalWatcher signalWatcher([&stopSwitch](int) { stopSwitch.Request(); });

  try {
    TDatabase db(options.DbPath);
    TDemoSeeder seeder(db);
    if (seeder.SeedDemo())
      std::fprintf(stderr, "seeded the demo shop into %s\n", options.DbPath.c_str());
    if (options.SeedLarge && seeder.SeedLarge())
      std::fprintf(stderr, "seeded %d benchmark products, order %d and picking list %d\n", TDemoSeeder::kLargeCount,
                   TDemoSeeder::kLargeOrderNo, TDemoSeeder::kLargePickNo);

    TAuthenticator auth(options.Auth, options.User, options.Password, options.TokenLifetimeSeconds);
    TMobileStore store(db);
    TDevServer server(options, store, auth);
    const int port = server.Bind();
    if (port <= 0) {
      std::fprintf(stderr, "tarnwick-devserver: cannot listen on %s port %d\n", options.Bind.c_str(), options.Port);
      return 1;
    }
    if (!IsLoopback(options.Bind))
      std::fprintf(stderr, "warning: listening on %s, reachable from other machines%s\n", options.Bind.c_str(),
                   options.Auth == TAuthMode::None ? " WITHOUT authentication" : "");
    const bool brackets = options.Bind.find(':') != std::string::npos;
    std::printf("listening on %s%s%s:%d\n", brackets ? "[" : "", options.Bind.c_str(), brackets ? "]" : "", port);
    std::fflush(stdout);
    std::fprintf(stderr, "authentication: %s; database: %s; Ctrl-C stops\n", auth.ModeDisplayName().c_str(),
                 options.DbPath.c_str());

    stopSwitch.Attach(&server);
    const bool ok = server.Run();
    stopSwitch.Attach(nullptr);
    if (!ok && !stopSwitch.Requested()) {
      std::fprintf(stderr, "tarnwick-devserver: serving failed\n");
      return 1;
    }
    std::fprintf(stderr, "stopped\n");
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tarnwick-devserver: %s\n", e.what());
    return 1;
  }
}
