#include "screenfixture.h"
#include "base/errorreport.h"

#include "events/client.h"
#include "events/uiqueue.h"
#include "settings/config.h"
#include "shell/messageform.h"

#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace GuiTest {

void ResetSettings(const QString &address)
{
  Config().SetServerAddress(address);
  Config().SetServerUsername(QString());
  Config().SetServerPassword(QString());
  Config().SetBranchCode(u"B1"_s);
  Config().SetUserCode(u"U7"_s);
  Config().SetMaxQuantity(0);
  Config().SetLocationMask(QString());
  TClient::Reset();
}

QByteArray ProductJson(const TProduct &p)
{
  return R"({"PLUCODE":)" + QByteArray::number(p.Plu) + R"(,"STOCKCODE":")" + p.StockCode + R"(","DESCR_1":")" +
    p.Descr1 + R"(","DESCR_2":")" + p.Descr2 + R"(",)" + p.Prices + R"(,"Stock":[)" + p.Stock + R"(],"Barcode":[)" +
    p.Barcodes + R"(],"ReorderCode":[]})";
}

QString RequestLine(const TRecordingServer::TRequest &r)
{
  QString out = QString::fromUtf8(r.Method + ' ' + r.Target);
  if (!r.Body.isEmpty())
    out += u' ' + QString::fromUtf8(r.Body);
  return out;
}

QStringList RequestLines(const QList<TRecordingServer::TRequest> &requests)
{
  QStringList out;
  for (const TRecordingServer::TRequest &r : requests)
    out << RequestLine(r);
  return out;
}

QString Lookup(const QString &code)
{
  return u"GET /product?code="_s + QString::fromUtf8(QUrl::toPercentEncoding(code)) +
    u"&embed=stock,barcode,reordercode"_s;
}

QString OverlayText(const TLayers *layers)
{
  const TMessageForm *overlay = Top<TMessageForm>(layers);
  return overlay ? overlay->Message() : QString();
}

TCapture::TCapture()
{
  if (!fSoundDir.isValid())
    qFatal("TCapture: no temporary sound folder");
  TBeeper::SetSoundFolder(fSoundDir.path());
  TBeeper::SetDebuggerCheck([] { return false; });
  TBeeper::SetPlayHook([this](TBeepType value, const QString &) { Sounds << value; });
  TErrorReport::Set([this](const QString &message) { Reports << message; });
}

TCapture::~TCapture()
{
  TBeeper::SetPlayHook({});
  TErrorReport::Set({});
}

void TCapture::Clear()
{
  Sounds.clear();
  Reports.clear();
}

TScreenHost::TScreenHost(TField field) : fWindow(std::make_unique<QWidget>())
{
  fWindow->resize(360, 720);
  auto *layout = new QVBoxLayout(fWindow.get());
  if (field == TField::Other) {
    fOther = new QLineEdit(fWindow.get());
    layout->addWidget(fOther);
  }
  auto *container = new QWidget(fWindow.get());
  layout->addWidget(container, 1);
  fLayers = std::make_unique<TLayers>(container);
}

TScreenHost::~TScreenHost()
{
  fLayers.reset();
  fWindow.reset();
}

void TScreenHost::Show()
{
  fWindow->show();
  fWindow->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
  TUiQueue::Drain();
}

}  // namespace GuiTest
