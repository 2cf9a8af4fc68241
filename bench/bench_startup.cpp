// Start-up benchmark (not a test): time from process start to the main window
// being exposed, and the process's peak resident memory, for the real main
// window ("app") and for a bare Qt Widgets window of the same size ("bare"),
// the floor that no Qt program can go below.
//
//   bench_startup [runs]        run each mode `runs` times (default 20) and
//                               print median time and median peak RSS
//   bench_startup app|bare      one child run: show, wait for the expose,
//                               report on stdout and exit
//
// The driver starts each child with posix_spawn, takes the time from just
// before the spawn to the child's "exposed" line on a pipe, and reads the
// child's peak RSS from wait4. Use QT_QPA_PLATFORM=offscreen for a headless
// run (scripts/bench-startup.sh does).
#include "shell/appsetup.h"
#include "mainwindow/mainform.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

int RunChild(int argc, char **argv, bool app)
{
  QApplication application(argc, argv);
  std::unique_ptr<QWidget> window;
  if (app) {
    SetUpApplication(application);
    window = std::make_unique<TMainForm>();
  } else {
    window = std::make_unique<QWidget>();
    window->setFixedSize(360, 720);
    window->setWindowTitle(QStringLiteral("Bare"));
  }
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get()))
    return 2;
  std::fputs("exposed\n", stdout);
  std::fflush(stdout);
  std::_Exit(0);  // no tear-down: start-up only
}

struct TSample
{
  double ms = 0;
  double cpuMs = 0;  // user + system time of the child
  long rssKb = 0;
};

bool SpawnOnce(const char *self, const char *mode, TSample &sample)
{
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  char *args[] = {const_cast<char *>(self), const_cast<char *>(mode), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return false;
  }
  std::string out;
  char buffer[64];
  ssize_t n = 0;
  while (out.find('\n') == std::string::npos && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  const auto exposed = std::chrono::steady_clock::now();
  close(pipeFds[0]);

  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (out.rfind("exposed", 0) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  sample.ms = std::chrono::duration<double, std::milli>(exposed - start).count();
  sample.rssKb = usage.ru_maxrss;
  sample.cpuMs =
    (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return true;
}

template <class T> T Median(std::vector<T> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc > 1 && (std::strcmp(argv[1], "app") == 0 || std::strcmp(argv[1], "bare") == 0))
    return RunChild(argc, argv, std::strcmp(argv[1], "app") == 0);

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0)
    return 1;
  self[len] = '\0';

  // The two modes take turns, so a machine that gets busier or quieter in
  // the meantime weighs on both alike.
  const char *modes[2] = {"bare", "app"};
  std::vector<double> times[2];
  std::vector<double> cpu[2];
  std::vector<long> rss[2];
  for (const char *mode : modes) {
    TSample warm;  // warm the file caches
    SpawnOnce(self, mode, warm);
  }
  for (int i = 0; i < runs; ++i) {
    for (int m = 0; m < 2; ++m) {
      TSample sample;
      if (!SpawnOnce(self, modes[m], sample)) {
        std::fprintf(stderr, "%s run %d failed\n", modes[m], i);
        return 1;
      }
      times[m].push_back(sample.ms);
      cpu[m].push_back(sample.cpuMs);
      rss[m].push_back(sample.rssKb);
    }
  }
  // CPU time is printed too: on a busy machine the wall-clock time mostly
  // measures the wait for a core, the CPU time what the start-up costs.
  double medianMs[2] = {};
  double medianCpu[2] = {};
  long medianRss[2] = {};
  for (int m = 0; m < 2; ++m) {
    medianMs[m] = Median(times[m]);
    medianCpu[m] = Median(cpu[m]);
    medianRss[m] = Median(rss[m]);
    std::printf("%-5s  runs %3d  median start-up %7.1f ms  (min %6.1f, max %6.1f)  median CPU %6.1f ms  median peak "
                "RSS %7.1f MiB\n",
                modes[m], runs, medianMs[m], *std::min_element(times[m].begin(), times[m].end()),
                *std::max_element(times[m].begin(), times[m].end()), medianCpu[m], medianRss[m] / 1024.0);
  }
  std::printf("app / bare:  time %.2fx  CPU %.2fx  peak RSS %.2fx\n", medianMs[1] / medianMs[0],
              medianCpu[1] / medianCpu[0], double(medianRss[1]) / double(medianRss[0]));
  return 0;
}
