// tarnscan-soak: the application shell as the program sets it up, offscreen,
// driven through thousands of scans against a running development server
// (see scripts/soak.sh). Exit status 0 when memory, descriptors, threads and
// widgets stayed flat and every booking is on the server exactly once.
#include "soakdriver.h"

#include "shell/appsetup.h"
#include "mainwindow/mainform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTest>
#include <QThreadPool>

#include <cstdio>

// Returns 2 for unusable options and 1 when the window does not become active; otherwise the
// result of the chosen driver run is the exit status. Options are checked before the main form is
// built, so a wrong call ends early.
int main(int argc, char *argv[])
{
  // Has to exist before any widget, and being declared first it is also destroyed last.
  QApplication app(argc, argv);
  SetUpApplication(app);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Soak run of the Tarnscan app against a development server."));
  parser.addHelpOption();
  // Has no default, so leaving it out gives an empty path, which is refused below.
  const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The server's SQLite database file."),
                              QStringLiteral("path"));
  // Defaults are texts that go through the same number conversion as typed values.
  const QCommandLineOption scans(QStringLiteral("scans"), QStringLiteral("Product scans in all (10000)."),
                                 QStringLiteral("count"), QStringLiteral("10000"));
  const QCommandLineOption warmUp(QStringLiteral("warm-up"),
                                  QStringLiteral("Scans before the reference sample (1000)."), QStringLiteral("count"),
                                  QStringLiteral("1000"));
  const QCommandLineOption every(QStringLiteral("every"), QStringLiteral("Scans between samples (500)."),
                                 QStringLiteral("count"), QStringLiteral("500"));
  const QCommandLineOption bound(QStringLiteral("rss-bound"),
                                 QStringLiteral("Largest resident memory growth after warm-up, KiB (1024)."),
                                 QStringLiteral("KiB"), QStringLiteral("1024"));
  // The default of 0 leaves this mode off; the upstream port, timeline and outage minutes use 0 in
  // the same way.
  const QCommandLineOption pace(
    QStringLiteral("pace"),
    QStringLiteral("Paced mode: Product Lookup codes typed per second, not waiting for the app."),
    QStringLiteral("codes"), QStringLiteral("0"));
  const QCommandLineOption burst(QStringLiteral("burst"), QStringLiteral("Paced mode: codes per burst (20)."),
                                 QStringLiteral("codes"), QStringLiteral("20"));
  const QCommandLineOption serverLog(QStringLiteral("server-log"),
                                     QStringLiteral("Paced mode: the development server's request log."),
                                     QStringLiteral("path"));
  const QCommandLineOption upstream(
    QStringLiteral("upstream-port"),
    QStringLiteral("Dead spots: the server's port; the app reaches it through a proxy that can go silent."),
    QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption timeline(
    QStringLiteral("outage-timeline"),
    QStringLiteral("The outage timeline: one dead spot of this many seconds around a lookup, with the real limits."),
    QStringLiteral("seconds"), QStringLiteral("0"));
  const QCommandLineOption outageMinutes(
    QStringLiteral("outage-minutes"),
    QStringLiteral("The outage soak: bookings for this many minutes, the server silent for a while every minute."),
    QStringLiteral("minutes"), QStringLiteral("0"));
  const QCommandLineOption outageSeconds(QStringLiteral("outage-seconds"),
                                         QStringLiteral("The outage soak: seconds of silence in every minute (10)."),
                                         QStringLiteral("seconds"), QStringLiteral("10"));
  parser.addOptions(
    {db, scans, warmUp, every, bound, pace, burst, serverLog, upstream, timeline, outageMinutes, outageSeconds});
  // Prints the help or an error for an unknown option and ends the program itself, so nothing
  // below runs in those cases.
  parser.process(app);

  TSoakOptions options;
  options.DatabasePath = parser.value(db);
  // Text that is not a number converts to 0. For the scan counts and the memory bound that falls
  // under the check for positive values, so "--scans abc" ends with status 2.
  options.Scans = parser.value(scans).toInt();
  options.WarmUp = parser.value(warmUp).toInt();
  options.Every = parser.value(every).toInt();
  options.RssBoundKiB = parser.value(bound).toLongLong();
  options.Pace = parser.value(pace).toInt();
  options.Burst = parser.value(burst).toInt();
  options.ServerLog = parser.value(serverLog);
  options.UpstreamPort = parser.value(upstream).toInt();
  options.TimelineSilentS = parser.value(timeline).toInt();
  options.OutageMinutes = parser.value(outageMinutes).toInt();
  options.OutageS = parser.value(outageSeconds).toInt();
  // The silence recurs every minute, so it must be shorter than 60 seconds to leave time with the
  // server answering: the default of 10 leaves 50. The timeline passes the same check, although
  // its own length comes from another option.
  if ((options.TimelineSilentS > 0 || options.OutageMinutes > 0) &&
      (options.UpstreamPort <= 0 || options.OutageS <= 0 || options.OutageS >= 60)) {
    std::fprintf(stderr, "tarnscan-soak: the outage modes need --upstream-port and 0 < --outage-seconds < 60\n");
    return 2;
  }
  // Applies whenever a pace is given, even if an outage mode is chosen further down.
  if (options.Pace > 0 && (options.ServerLog.isEmpty() || options.Burst <= 0)) {
    std::fprintf(stderr, "tarnscan-soak: --pace needs --server-log and a positive --burst\n");
    return 2;
  }
  // These values are required in every mode, including those that are not counted in scans; the
  // defaults satisfy all of them except the database path.
  if (options.DatabasePath.isEmpty() || options.Scans <= 0 || options.WarmUp <= 0 || options.Every <= 0 ||
      options.RssBoundKiB <= 0) {
    std::fprintf(stderr, "tarnscan-soak: --db is required; counts must be positive (see --help)\n");
    return 2;
  }

  // Idle pool threads normally end after 30 s, so the thread count would
  // depend on the moment of the sample. Keeping them makes it exact: the
  // pool's threads are all there after the warm-up, and any further thread
  // is one that should not be.
  QThreadPool::globalInstance()->setExpiryTimeout(-1);

  // Built after the pool setting, so threads the form may start in the global pool are already
  // kept.
  TMainForm mainForm;
  mainForm.show();
  mainForm.activateWindow();
  // Waits with the event loop running, for a limited time. Widgets get keyboard focus only in an
  // active window, so a run without one is not started.
  if (!QTest::qWaitForWindowActive(&mainForm)) {
    std::fprintf(stderr, "tarnscan-soak: the window did not become active\n");
    return 1;
  }
  // Declared after the form it is given, so it is destroyed before the form.
  TSoakDriver driver(mainForm, options);
  // Only one mode runs, and the order of these tests decides which: the timeline first, then the
  // outage soak, then the paced mode, then the plain run. With "--outage-minutes 5 --pace 3" and
  // their required options, the outage soak runs and the pace does not select a mode.
  if (options.TimelineSilentS > 0)
    return driver.RunTimeline();
  if (options.OutageMinutes > 0)
    return driver.RunOutages();
  return options.Pace > 0 ? driver.RunPaced() : driver.Run();
}
