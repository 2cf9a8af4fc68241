// The seven animations load, have their size, rate and length, and draw
// something; looping and one-shot playing.
#include "guitestmain.h"
#include "shell/lottieview.h"

#include <QTest>

namespace {

// Share of pixels that are not fully transparent.
double Coverage(const QImage &image)
{
  qsizetype count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0)
        ++count;
  return double(count) / double(image.width() * image.height());
}

}  // namespace

class TLottieViewTest : public QObject
{
  Q_OBJECT

private slots:
  void animations_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("frames");
    QTest::newRow("greeting") << QStringLiteral("ObiLottie") << QSize(320, 320) << 30.0 << 148;
    QTest::newRow("busy") << QStringLiteral("BusyLottie") << QSize(500, 500) << 90.0 << 130;
    QTest::newRow("error 28-66") << QStringLiteral("ErrorLottie") << QSize(240, 214) << 25.0 << 38;
    QTest::newRow("info") << QStringLiteral("InfoLottie") << QSize(180, 180) << 60.0 << 30;
    QTest::newRow("not found") << QStringLiteral("NotFoundLottie") << QSize(1000, 1000) << 60.0 << 120;
    QTest::newRow("question") << QStringLiteral("QuestionLottie") << QSize(100, 100) << 60.0 << 132;
    QTest::newRow("warning 79-130") << QStringLiteral("WarningLottie") << QSize(130, 130) << 60.0 << 51;
  }

  void animations()
  {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(double, rate);
    QFETCH(int, frames);
    TLottieView view;
    view.Load(QStringLiteral(":/lottie/%1.json").arg(name));
    QCOMPARE(view.DocumentSize(), size);
    QCOMPARE(view.FrameRate(), rate);
    QCOMPARE(view.LastFrame() - view.FirstFrame() + 1, frames);
    // The last frame is what a one-shot animation stays on: it must show
    // something, and not just a speck.
    const QImage last = view.RenderFrame(view.LastFrame(), QSize(200, 200));
    QCOMPARE(last.format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(Coverage(last) > 0.05, qPrintable(QString::number(Coverage(last))));
    const QImage middle = view.RenderFrame((view.FirstFrame() + view.LastFrame()) / 2, QSize(200, 200));
    QVERIFY(Coverage(middle) > 0.05);
    QVERIFY(middle != last || name == QStringLiteral("BusyLottie"));
  }

  void missingResourceThrowsAndKeepsTheView()
  {
    TLottieView view;
    view.Load(QStringLiteral(":/lottie/InfoLottie.json"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, view.Load(QStringLiteral(":/lottie/NoSuchLottie.json")));
    QCOMPARE(view.Source(), QStringLiteral(":/lottie/InfoLottie.json"));
    QVERIFY(view.IsLoaded());
  }

  void notALottieDocumentThrows()
  {
    TLottieView view;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, view.Load(QStringLiteral(":/style/tarnscan.qss")));
    QVERIFY(!view.IsLoaded());
  }

  void onceStopsOnTheLastFrame()
  {
    TLottieView view;
    view.resize(180, 180);
    view.Load(QStringLiteral(":/lottie/InfoLottie.json"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.IsPlaying(), 10000);
    QCOMPARE(view.CurrentFrame(), view.LastFrame());
    QTest::qWait(100);
    QCOMPARE(view.CurrentFrame(), view.LastFrame());
    QVERIFY(Coverage(view.grab().toImage().convertToFormat(QImage::Format_ARGB32)) > 0.05);
  }

  void loopWrapsAround()
  {
    TLottieView view;
    view.resize(100, 100);
    view.SetLoop(true);
    view.Load(QStringLiteral(":/lottie/QuestionLottie.json"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(view.CurrentFrame() > view.LastFrame() / 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(view.CurrentFrame() < view.LastFrame() / 4, 10000);
    QVERIFY(view.IsPlaying());
  }

  void hiddenViewDoesNotAdvance()
  {
    QWidget window;
    auto *view = new TLottieView(&window);
    view->SetLoop(true);
    view->Load(QStringLiteral(":/lottie/BusyLottie.json"));
    window.show();
    view->hide();
    QTest::qWait(100);
    QCOMPARE(view->CurrentFrame(), view->FirstFrame());
  }
};

TARNSCAN_GUI_TEST_MAIN(TLottieViewTest)
#include "tst_lottieview.moc"
