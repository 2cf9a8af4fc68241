#include "shell/appsetup.h"
#include "mainwindow/mainform.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#ifndef TARNSCAN_VERSION
#define TARNSCAN_VERSION "0"
#endif

namespace {

// Exit statuses, also listed in --help, the manual page and the README.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

const char kExitStatusHelp[] = R"(
Exit status:
  0  the window was closed, or --help or --version was given
  2  the command line is wrong (an unknown option or an unexpected argument)
Without a display (neither DISPLAY nor WAYLAND_DISPLAY, and no -platform
option) Qt cannot open the window and aborts the program.
)";

void AddOptions(QCommandLineParser &parser)
{
  parser.setApplicationDescription(
    QStringLiteral("Tarnscan: the handheld scanner terminal of the Tarnwick back office.\n"
                   "Besides these options, Qt's own (such as -platform and -style) are accepted."));
  parser.addHelpOption();
  parser.addVersionOption();
}

void Print(std::FILE *stream, const QString &text)
{
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

bool AsksForHelpOrVersion(int argc, char *argv[])
{
  for (int i = 1; i < argc; ++i) {
    const QLatin1String arg(argv[i]);
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help") || arg == QLatin1String("-?") ||
        arg == QLatin1String("--help-all") || arg == QLatin1String("-v") || arg == QLatin1String("--version"))
      return true;
  }
  return false;
}

// Answers --help and --version with a core application only: no display, no
// window. Other arguments are left for the check in main().
int AnswerHelpOrVersion(int argc, char *argv[])
{
  QCoreApplication core(argc, argv);
  QCommandLineParser parser;
  AddOptions(parser);
  parser.parse(QCoreApplication::arguments());
  if (parser.isSet(QStringLiteral("version")) && !parser.isSet(QStringLiteral("help")))
    Print(stdout, QStringLiteral("tarnscan ") + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
  else
    Print(stdout, parser.helpText() + QLatin1String(kExitStatusHelp));
  return kExitOk;
}

}  // namespace

int main(int argc, char *argv[])
{
  QCoreApplication::setApplicationVersion(QStringLiteral(TARNSCAN_VERSION));
  if (AsksForHelpOrVersion(argc, argv))
    return AnswerHelpOrVersion(argc, argv);

  QApplication app(argc, argv);
  QCommandLineParser parser;
  AddOptions(parser);
  if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
    const QString error = parser.errorText().isEmpty()
      ? QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst())
      : parser.errorText();
    Print(stderr, QStringLiteral("tarnscan: ") + error + QStringLiteral(" (see tarnscan --help)\n"));
    return kExitUsage;
  }
  SetUpApplication(app);
  TMainForm mainForm;
  mainForm.show();
  return app.exec();
}
