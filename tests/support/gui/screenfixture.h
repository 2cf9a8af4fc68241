#pragma once

#include "recordingserver.h"
#include "scannerinput.h"
#include "shell/beeper.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class QLineEdit;
class QWidget;
class TLayers;
class TScreen;

// What the screen tests share once their application is running: the
// settings every test starts from, a window hosting a stack for the screen
// under test, the sounds and error reports captured, the requests as lines,
// what is on top of a stack, and the product records a shop answers with.

// Stops the test function when a helper it called has failed.
#define CHECKED(call)                                                                                                  \
  do {                                                                                                                 \
    call;                                                                                                              \
    if (QTest::currentTestFailed())                                                                                    \
      return;                                                                                                          \
  } while (false)

namespace GuiTest {

// The settings of a screen test: the server at Address without credentials,
// branch "B1", user "U7", no maximum quantity, no location mask; the client
// made again from them at its next request.
void ResetSettings(const QString &address);

// A product record as the server sends it; the defaults are a garden hose
// with 7.5 in stock at branch B1.
struct TProduct
{
  int Plu = 1;
  QByteArray StockCode;
  QByteArray Descr1 = "Garden hose";
  QByteArray Descr2 = "25 m";
  QByteArray Prices = R"("SELLPRICE":19.99,"WEBPRICE":18)";                        // the price fields, comma-separated
  QByteArray Stock = R"({"BRANCHCODE":"B1","COSTPRICE":12.25,"STOCKLEVEL":7.5})";  // the rows of "Stock"
  QByteArray Barcodes;                                                             // the rows of "Barcode"
};
QByteArray ProductJson(const TProduct &product);

// A request as one line: "METHOD target", then " body" when it has one.
QString RequestLine(const TRecordingServer::TRequest &request);
QStringList RequestLines(const QList<TRecordingServer::TRequest> &requests);

// The request line of a product lookup as every screen sends it.
QString Lookup(const QString &code);

// The message of the overlay on top of a stack, or an empty text when the top
// is no message (or the stack is empty or null).
QString OverlayText(const TLayers *layers);

// The screen on top of a stack as T, or null.
template <class T> T *Top(const TLayers *layers);

// The sounds played and the error reports made while it lives; the sounds
// are never played (a temporary, empty sound folder and a play hook), the
// debugger check says there is none.
class TCapture
{
public:
  TCapture();
  ~TCapture();
  TCapture(const TCapture &) = delete;
  TCapture &operator=(const TCapture &) = delete;

  QList<TBeepType> Sounds;
  QStringList Reports;

  void Clear();

private:
  QTemporaryDir fSoundDir;
};

// A 360 x 720 window whose stack hosts the screen under test, optionally with
// a second field above it to take the focus somewhere else. The stack is
// released before the window.
class TScreenHost
{
public:
  enum class TField { None, Other };
  explicit TScreenHost(TField field = TField::None);
  ~TScreenHost();
  TScreenHost(const TScreenHost &) = delete;
  TScreenHost &operator=(const TScreenHost &) = delete;

  QWidget *Window() const { return fWindow.get(); }
  TLayers *Layers() const { return fLayers.get(); }
  QLineEdit *Other() const { return fOther; }  // null without TField::Other

  // Shows the window, waits for it to be active and runs the steps queued
  // meanwhile. Fails the test when the window does not become active.
  void Show();

  // Puts the screen on the stack (made with the window as its parent), shows
  // the window.
  template <class T> T *Open(T *screen);

private:
  std::unique_ptr<QWidget> fWindow;
  QLineEdit *fOther = nullptr;
  std::unique_ptr<TLayers> fLayers;
};

}  // namespace GuiTest

#include "shell/layers.h"

template <class T> T *GuiTest::Top(const TLayers *layers)
{
  return layers ? qobject_cast<T *>(layers->GetLayer()) : nullptr;
}

template <class T> T *GuiTest::TScreenHost::Open(T *screen)
{
  fLayers->Add(screen);
  Show();
  return screen;
}
