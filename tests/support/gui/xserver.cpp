#include "xserver.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, KeyPress...) must not meet Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// The keys of the US layout: evdev codes of four rows, unshifted and shifted.
struct TRow
{
  int FirstCode;
  const char *Plain;
  const char *Shifted;
};
constexpr TRow kRows[] = {
  {2, "1234567890-=", "!@#$%^&*()_+"},
  {16, "qwertyuiop[]", "QWERTYUIOP{}"},
  {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
  {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};
constexpr unsigned kEvdevToX = 8;
constexpr unsigned kShift = 42 + kEvdevToX;
constexpr unsigned kControl = 29 + kEvdevToX;
constexpr unsigned kReturn = 28 + kEvdevToX;
constexpr unsigned kTab = 15 + kEvdevToX;
constexpr unsigned kSpace = 57 + kEvdevToX;
constexpr unsigned kRightBracket = 27 + kEvdevToX;

struct TServer
{
  pid_t Pid = 0;
  QString Display;
  QString Why = QStringLiteral("the X server was not started (TXServer::Start before the application object)");
  ::Display *Connection = nullptr;

  ~TServer()
  {
    if (Connection)
      XCloseDisplay(Connection);
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
  }
};

TServer &Server()
{
  static TServer server;
  return server;
}

::Display *Connection()
{
  TServer &server = Server();
  if (!server.Connection && !server.Display.isEmpty())
    server.Connection = XOpenDisplay(server.Display.toLocal8Bit().constData());
  return server.Connection;
}

}  // namespace

void TXServer::Start()
{
  TServer &server = Server();
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) {
    server.Why = QStringLiteral("Xvfb is not installed (scripts/setup.sh installs the package xvfb)");
    return;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    server.Why = QStringLiteral("no pipe for Xvfb's display number");
    return;
  }
  const QByteArray program = xvfb.toLocal8Bit();
  const QByteArray fd = QByteArray::number(pipeFds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    // The server ends with the test, also when the test crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipeFds[0]);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    // -displayfd: the server takes a free display and writes its number.
    execl(program.constData(), "Xvfb", "-displayfd", fd.constData(), "-noreset", "-nolisten", "tcp", "-screen", "0",
          "800x800x24", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    server.Why = QStringLiteral("Xvfb could not be started");
    return;
  }
  server.Pid = pid;
  QByteArray number;
  pollfd poller{pipeFds[0], POLLIN, 0};
  while (!number.endsWith('\n') && poll(&poller, 1, 30000) > 0) {
    char c = 0;
    if (read(pipeFds[0], &c, 1) != 1)
      break;
    number += c;
  }
  close(pipeFds[0]);
  bool ok = false;
  const int display = number.trimmed().toInt(&ok);
  if (!ok) {
    server.Why = QStringLiteral("Xvfb did not say which display it took");
    return;
  }
  server.Display = u':' + QString::number(display);
  server.Why.clear();
  qputenv("DISPLAY", server.Display.toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
}

bool TXServer::IsRunning()
{
  return Server().Why.isEmpty();
}

QString TXServer::Why()
{
  return Server().Why;
}

QString TXServer::DisplayName()
{
  return Server().Display;
}

bool TXServer::SetLayout(const QString &layout)
{
  const int status =
    QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-display"), DisplayName(), layout});
  if (status == 0)
    return true;
  qWarning("setxkbmap %s failed (%d); the package x11-xkb-utils has it", qPrintable(layout), status);
  return false;
}

void TXServer::Key(unsigned keycode, bool press, unsigned long delayMs)
{
  if (::Display *connection = Connection())
    XTestFakeKeyEvent(connection, keycode, press ? True : False, delayMs);
}

void TXServer::Click(unsigned keycode, bool shift, bool control, unsigned long delayMs)
{
  // The gap goes before the first event of the click, so the presses of the
  // keys themselves are `delayMs` apart.
  if (shift) {
    Key(kShift, true, delayMs);
    delayMs = 0;
  }
  if (control) {
    Key(kControl, true, delayMs);
    delayMs = 0;
  }
  Key(keycode, true, delayMs);
  Key(keycode, false);
  if (control)
    Key(kControl, false);
  if (shift)
    Key(kShift, false);
}

std::optional<TXServer::TUsKey> TXServer::UsKey(QChar c)
{
  switch (c.unicode()) {
  case 0x1D: return TUsKey{kRightBracket, false, true};
  case u'\r': return TUsKey{kReturn, false, false};
  case u'\t': return TUsKey{kTab, false, false};
  case u' ': return TUsKey{kSpace, false, false};
  default: break;
  }
  for (const TRow &row : kRows) {
    for (const bool shifted : {false, true}) {
      const char *keys = shifted ? row.Shifted : row.Plain;
      for (int i = 0; keys[i]; ++i) {
        if (c == QLatin1Char(keys[i]))
          return TUsKey{unsigned(row.FirstCode + i) + kEvdevToX, shifted, false};
      }
    }
  }
  return std::nullopt;
}

bool TXServer::TypeUs(const QString &text, unsigned long gapMs)
{
  unsigned long gap = 0;  // none before the first key
  for (const QChar c : text) {
    const std::optional<TUsKey> key = UsKey(c);
    if (!key) {
      qWarning("TXServer::TypeUs: no US key for U+%04X", unsigned(c.unicode()));
      return false;
    }
    Click(key->Code, key->Shift, key->Control, gap);
    gap = gapMs;
  }
  return true;
}

void TXServer::Sync()
{
  if (::Display *connection = Connection())
    XSync(connection, False);
}

void TXServer::Flush()
{
  if (::Display *connection = Connection())
    XFlush(connection);
}
