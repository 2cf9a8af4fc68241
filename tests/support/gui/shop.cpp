#include "shop.h"

#include "screenfixture.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

TShop::TShop()
{
  fServer.SetHandler([this](const TRecordingServer::TRequest &r) { return Answer(r); });
}

void TShop::SetProduct(const QString &code, const QByteArray &json)
{
  QMutexLocker lock(&fLock);
  fProducts.insert(code, json);
}

void TShop::RemoveProduct(const QString &code)
{
  QMutexLocker lock(&fLock);
  fProducts.remove(code);
}

void TShop::SetRecord(const QByteArray &path, const QByteArray &json)
{
  QMutexLocker lock(&fLock);
  fRecords.insert(path, json);
}

void TShop::RemoveRecord(const QByteArray &path)
{
  QMutexLocker lock(&fLock);
  fRecords.remove(path);
}

void TShop::QueueRead(const TRecordingServer::TReply &reply)
{
  QMutexLocker lock(&fLock);
  fReads << reply;
}

void TShop::QueueWrite(const TRecordingServer::TReply &reply)
{
  QMutexLocker lock(&fLock);
  fWrites << reply;
}

void TShop::SetWriteReply(const TRecordingServer::TReply &reply)
{
  QMutexLocker lock(&fLock);
  fWriteReply = reply;
}

void TShop::SetWriteDelay(int ms)
{
  QMutexLocker lock(&fLock);
  fWriteDelayMs = ms;
}

void TShop::Clear()
{
  QMutexLocker lock(&fLock);
  fProducts.clear();
  fRecords.clear();
  fReads.clear();
  fWrites.clear();
  fWriteReply = TRecordingServer::Status(200);
  fWriteDelayMs = 0;
}

QStringList TShop::Lines() const
{
  return GuiTest::RequestLines(fServer.Requests());
}

TRecordingServer::TReply TShop::Answer(const TRecordingServer::TRequest &r)
{
  QMutexLocker lock(&fLock);
  if (r.Method != "GET") {
    TRecordingServer::TReply reply = fWrites.isEmpty() ? fWriteReply : fWrites.takeFirst();
    reply.DelayMs = qMax(reply.DelayMs, fWriteDelayMs);
    return reply;
  }
  if (!fReads.isEmpty())
    return fReads.takeFirst();
  if (r.Path == "/product") {
    const QString code = QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
    const auto product = fProducts.constFind(code);
    return product != fProducts.cend() ? TRecordingServer::Json(*product) : TRecordingServer::Status(404);
  }
  const auto record = fRecords.constFind(r.Path);
  return record != fRecords.cend() ? TRecordingServer::Json(*record) : TRecordingServer::Status(404);
}
