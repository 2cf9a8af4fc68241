#include "configtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace ConfigTest {

QByteArray ReadAll(const QString &path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray("<missing>");
  return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

TFolder::TFolder()
{
  if (!fDir.isValid())
    qFatal("ConfigTest: no temporary folder");
}

QString TFolder::NewPath()
{
  return FilePath(QStringLiteral("case%1/Tarnscan.config").arg(++fNext));
}

void TFolder::UseAsConfigHome() const
{
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(FilePath(QStringLiteral("xdg"))));
}

}  // namespace ConfigTest
