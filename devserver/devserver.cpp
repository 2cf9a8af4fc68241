#include "devserver.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gLogMutex;

// A client's path with control characters blanked out, so that a request
// cannot write terminal escapes or fake lines into the log.
std::string Printable(std::string text)
{
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  return text;
}

}  // namespace

TDevServer::TDevServer(const TServerOptions &options, TMobileStore &store, const TAuthenticator &auth)
  : fOptions(options)
  , fRoutes(store, auth, options.MaxRequestSize)
{
  const int threads = fOptions.Threads;
  fServer.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  fServer.set_payload_max_length(fOptions.MaxRequestSize);
  fServer.set_read_timeout(10, 0);
  fServer.set_write_timeout(10, 0);
  // Headers and body go out in two writes; without TCP_NODELAY the second
  // waits for the client's delayed acknowledgement (about 40 ms a reply).
  fServer.set_tcp_nodelay(true);
  fRoutes.Register(fServer);
  if (fOptions.DelayMs > 0) {
    fServer.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
      std::unique_lock lock(fStopMutex);
      fStopped.wait_for(lock, std::chrono::milliseconds(fOptions.DelayMs), [this] { return fStopping; });
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  if (!fOptions.Quiet) {
    fServer.set_logger([](const httplib::Request &req, const httplib::Response &res) {
      std::lock_guard lock(gLogMutex);
      // The query too (re-encoded, in key order): a lookup's code is in it.
      std::string target = req.path;
      if (!req.params.empty())
        target += '?' + httplib::detail::params_to_query_str(req.params);
      std::fprintf(stderr, "%s %s %s %d\n", req.remote_addr.c_str(), Printable(req.method).c_str(),
                   Printable(target).c_str(), res.status);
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
  {
    std::lock_guard lock(fStopMutex);
    fStopping = true;
  }
  fStopped.notify_all();
  fServer.stop();
}
