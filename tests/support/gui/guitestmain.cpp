#include "guitestmain.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace GuiTest {

TEnvironment::TEnvironment(const char *locale)
{
  if (!fHome.isValid())
    qFatal("GuiTest: no temporary folder for the test's home");
  const QByteArray name = QByteArray(locale) + ".UTF-8";
  qputenv("LC_ALL", name);
  qputenv("LANG", name);
  qunsetenv("LANGUAGE");
  qputenv("TZ", "UTC");
  for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const QString folder = fHome.filePath(QString::fromLatin1(variable));
    QDir().mkpath(folder);
    qputenv(variable, QFile::encodeName(folder));
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
}

}  // namespace GuiTest
