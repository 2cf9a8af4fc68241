#include "devserver.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex gLogMutex;
}

TDevServer::TDevServer(const TServerOptions &options, TMobileStore &store, const TAuthenticator &auth)
  : fOptions(options), fRoutes(store, auth, options.MaxRequestSize)
{
  const int threads = fOptions.Threads;
  fServer.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  fServer.set_payload_max_length(fOptions.MaxRequestSize);
  fServer.set_read_timeout(10, 0);
  fServer.set_write_timeout(10, 0);
  fRoutes.Register(fServer);
  if (!fOptions.Quiet) {
    fServer.set_logger([](const httplib::Request &req, const httplib::Response &res) {
      std::lock_guard lock(gLogMutex);
      std::fprintf(stderr, "%s %s %s %d\n", req.remote_addr.c_str(), req.method.c_str(), req.path.c_str(), res.status);
    });
  }
}

int TDevServer::Bind()
{
  if (fOptions.Port == 0)
    return fServer.bind_to_any_port(fOptions.Bind);
  return fServer.bind_to_port(fOptions.Bind, fOptions.Port) ? fOptions.Port : -1;
}

bool TDevServer::Run()
{
  return fServer.listen_after_bind();
}

void TDevServer::Stop()
{
  fServer.stop();
}
