#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

TPtyPair::TPtyPair(const QString &folder)
  : fScanner(QDir(folder).filePath(QStringLiteral("scanner")))
  , fFar(QDir(folder).filePath(QStringLiteral("far")))
{}

TPtyPair::~TPtyPair()
{
  Stop();
}

bool TPtyPair::IsAvailable()
{
  return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

bool TPtyPair::Start()
{
  fProcess = std::make_unique<QProcess>();
  fProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  fProcess->start(QStringLiteral("socat"),
                  {QStringLiteral("pty,raw,echo=0,link=") + fScanner, QStringLiteral("pty,raw,echo=0,link=") + fFar});
  if (!fProcess->waitForStarted(10000))
    return false;
  return QTest::qWaitFor([this] { return QFileInfo::exists(fScanner) && QFileInfo::exists(fFar); }, 10000);
}

void TPtyPair::Stop()
{
  if (!fProcess)
    return;
  fProcess->terminate();
  fProcess->waitForFinished(10000);
  fProcess.reset();
}

bool TPtyPair::Send(const QByteArray &bytes) const
{
  QFile far(fFar);
  if (!far.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return false;
  return far.write(bytes) == bytes.size();
}
