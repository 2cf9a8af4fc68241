#pragma once

#include "mobileroutes.h"
#include "serveroptions.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>

class TAuthenticator;
class TMobileStore;

// The HTTP server: cpp-httplib with a pool of worker threads, the mobile
// routes, a request log on standard error, the request size limit, and an
// optional delay before every answer (cut short by Stop()).
class TDevServer
{
public:
  TDevServer(const TServerOptions &options, TMobileStore &store, const TAuthenticator &auth);

  // Binds the listening socket; returns the port (the chosen one for port 0)
  // or -1 when the address cannot be bound.
  int Bind();
  // Serves until Stop(); false when serving failed.
  bool Run();
  // Safe from any thread, also before Run().
  void Stop();

private:
  TServerOptions fOptions;
  std::mutex fStopMutex;
  std::condition_variable fStopped;
  bool fStopping = false;  // guarded by fStopMutex
  httplib::Server fServer;
  TMobileRoutes fRoutes;
};
