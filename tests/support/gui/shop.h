#pragma once

#include "recordingserver.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

// A small shop behind a recording server, for the screen tests: products by
// code, other records by path, and the replies to what the screens write.
//
//   GuiTest::TShop shop;
//   shop.SetProduct(u"P1"_s, GuiTest::ProductJson({.Plu = 101, .StockCode = "P1"}));
//   shop.SetRecord("/picking/7", listJson);
//   shop.QueueWrite(TRecordingServer::Status(500));   // the next PUT/POST/DELETE
//   ...
//   QCOMPARE(shop.Lines(), QStringList{u"GET /product?code=P1&embed=..."_s});
//
// How a request is answered: a write (any method but GET) takes the oldest
// reply queued with QueueWrite, else the write reply (200 with an empty body
// unless changed), delayed by the write delay; a GET takes the oldest reply
// queued with QueueRead, else GET /product?code=X answers the product X, any
// other GET the record at its path; everything else is 404. Replies queued
// on Server() with Enqueue come before all of this. Thread-safe: the server
// answers on its own threads.
class TShop
{
public:
  TShop();
  TShop(const TShop &) = delete;
  TShop &operator=(const TShop &) = delete;

  TRecordingServer &Server() { return fServer; }
  QString BaseURL() const { return fServer.BaseURL(); }

  void SetProduct(const QString &code, const QByteArray &json);
  void RemoveProduct(const QString &code);
  void SetRecord(const QByteArray &path, const QByteArray &json);
  void RemoveRecord(const QByteArray &path);
  void QueueRead(const TRecordingServer::TReply &reply);
  void QueueWrite(const TRecordingServer::TReply &reply);
  void SetWriteReply(const TRecordingServer::TReply &reply);
  void SetWriteDelay(int ms);
  // Products, records, queued replies, the write reply and delay as new.
  void Clear();

  // What arrived, each as "METHOD target body" (see GuiTest::RequestLine).
  QStringList Lines() const;

private:
  TRecordingServer::TReply Answer(const TRecordingServer::TRequest &request);

  mutable QMutex fLock;  // guards what follows
  QMap<QString, QByteArray> fProducts;
  QMap<QByteArray, QByteArray> fRecords;
  QList<TRecordingServer::TReply> fReads;
  QList<TRecordingServer::TReply> fWrites;
  TRecordingServer::TReply fWriteReply = TRecordingServer::Status(200);
  int fWriteDelayMs = 0;

  TRecordingServer fServer;  // last: stopped before the script goes
};
