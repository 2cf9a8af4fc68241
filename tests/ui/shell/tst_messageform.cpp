// Message overlays: text, buttons, callback, loop or once, sound.
#include "events/uiqueue.h"
#include "base/errorreport.h"
#include "guitestmain.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/lottieview.h"
#include "shell/messageform.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

enum class TKind { Busy, Error, Info, NotFound, Warning, YesNo };
Q_DECLARE_METATYPE(TKind)

class TMessageFormTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fDir;
  std::unique_ptr<QWidget> fWindow;
  QWidget *fContainer = nullptr;
  std::unique_ptr<TLayers> fLayers;
  QList<TBeepType> fSounds;

  static TMessageForm *Make(TKind kind, QWidget *owner, const QString &text, TMessageForm::TCallback callback = {})
  {
    switch (kind) {
    case TKind::Busy: return TMessageForm::Busy(owner);
    case TKind::Error: return TMessageForm::Error(owner, text);
    case TKind::Info: return TMessageForm::Info(owner, text);
    case TKind::NotFound: return TMessageForm::NotFound(owner);
    case TKind::Warning: return TMessageForm::Warning(owner, text);
    case TKind::YesNo: return TMessageForm::YesNo(owner, text, std::move(callback));
    }
    return nullptr;
  }

private slots:
  void initTestCase()
  {
    QVERIFY(fDir.isValid());
    TBeeper::SetSoundFolder(fDir.path());
    TBeeper::SetDebuggerCheck([] { return false; });
    TBeeper::SetPlayHook([this](TBeepType type, const QString &) { fSounds.append(type); });
  }

  void init()
  {
    fWindow = std::make_unique<QWidget>();
    fWindow->resize(340, 420);
    fContainer = new QWidget(fWindow.get());
    (new QVBoxLayout(fWindow.get()))->addWidget(fContainer);
    fLayers = std::make_unique<TLayers>(fContainer);
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    TUiQueue::Drain();
    fSounds.clear();
  }

  void cleanup()
  {
    fLayers.reset();
    fWindow.reset();
    TUiQueue::Drain();
    TBeeper::Instance().Stop();
  }

  void kinds_data()
  {
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("animation");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<QList<TBeepType>>("sounds");
    const QString lines = QStringLiteral("Line one\nLine two");
    QTest::newRow("busy") << TKind::Busy << QString() << QStringLiteral("Please Wait...")
                          << QStringLiteral(":/lottie/BusyLottie.json") << true << false << QList<TBeepType>{};
    QTest::newRow("error") << TKind::Error << lines << lines << QStringLiteral(":/lottie/ErrorLottie.json") << false
                           << false << QList<TBeepType>{TBeepType::Bad};
    QTest::newRow("info") << TKind::Info << lines << lines << QStringLiteral(":/lottie/InfoLottie.json") << false
                          << false << QList<TBeepType>{TBeepType::Good};
    QTest::newRow("not found") << TKind::NotFound << QString() << QStringLiteral("Not Found")
                               << QStringLiteral(":/lottie/NotFoundLottie.json") << true << false
                               << QList<TBeepType>{TBeepType::Bad};
    QTest::newRow("warning") << TKind::Warning << QStringLiteral("Invalid Quantity")
                             << QStringLiteral("Invalid Quantity") << QStringLiteral(":/lottie/WarningLottie.json")
                             << false << false << QList<TBeepType>{TBeepType::Bad};
    QTest::newRow("question") << TKind::YesNo << lines << lines << QStringLiteral(":/lottie/QuestionLottie.json")
                              << false << true << QList<TBeepType>{TBeepType::Notify};
  }

  void kinds()
  {
    QFETCH(TKind, kind);
    QFETCH(QString, given);
    QFETCH(QString, shown);
    QFETCH(QString, animation);
    QFETCH(bool, loop);
    QFETCH(bool, buttons);
    QFETCH(QList<TBeepType>, sounds);

    auto *form = fLayers->Add(Make(kind, fWindow.get(), given, [](bool) {}));
    QCOMPARE(form->parent(), fWindow.get());
    QCOMPARE(form->Caption(), QString());
    QCOMPARE(form->Message(), shown);
    QVERIFY(form->MessageLabel()->isVisible());
    QCOMPARE(form->Image()->Source(), animation);
    QCOMPARE(form->Image()->Loop(), loop);
    QVERIFY(form->Image()->IsPlaying());
    QCOMPARE(form->Image()->height(), 185);
    QCOMPARE(form->ButtonsVisible(), buttons);
    QCOMPARE(form->Body()->findChild<QWidget *>(QStringLiteral("ButtonLayout"))->isVisible(), buttons);
    QVERIFY(fSounds.isEmpty());  // the sound is queued behind the caller
    TUiQueue::Drain();
    QCOMPARE(fSounds, sounds);
  }

  void createIsBare()
  {
    std::unique_ptr<TMessageForm> form(TMessageForm::Create(fWindow.get()));
    QVERIFY(!form->Image()->IsLoaded());
    QVERIFY(!form->ButtonsVisible());
    QVERIFY(form->Body());
    TUiQueue::Drain();
    QVERIFY(fSounds.isEmpty());
  }

  void loopingOverlayKeepsRunning()
  {
    auto *form = fLayers->Add(TMessageForm::NotFound(fWindow.get()));
    TLottieView *image = form->Image();
    QTRY_VERIFY_WITH_TIMEOUT(image->CurrentFrame() > image->LastFrame() / 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(image->CurrentFrame() < image->LastFrame() / 4, 10000);  // wrapped round
    QVERIFY(image->IsPlaying());
  }

  void answers_data()
  {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << QStringLiteral("YesButton") << true;
    QTest::newRow("no") << QStringLiteral("NoButton") << false;
  }

  void answers()
  {
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QList<bool> answers;
    QPointer<TMessageForm> form = fLayers->Add(
      TMessageForm::YesNo(fWindow.get(), QStringLiteral("Book 12?"), [&answers](bool a) { answers.append(a); }));
    auto *yes = form->Body()->findChild<QPushButton *>(QStringLiteral("YesButton"));
    auto *no = form->Body()->findChild<QPushButton *>(QStringLiteral("NoButton"));
    QCOMPARE(yes->text(), QStringLiteral("Yes"));
    QCOMPARE(no->text(), QStringLiteral("No"));
    QTest::mouseClick(form->Body()->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(answers, QList<bool>{answer});
    TUiQueue::Drain();
    QVERIFY(form);  // the overlay never removes itself
    QVERIFY(fLayers->Contains(form));
  }

  void callbackRemovesTheQuestion()
  {
    QPointer<TMessageForm> form;
    bool answered = false;
    form = fLayers->Add(TMessageForm::YesNo(fWindow.get(), QStringLiteral("Clear all?"), [&](bool a) {
      fLayers->Remove(form);
      answered = a;
    }));
    QTest::mouseClick(form->Body()->findChild<QPushButton *>(QStringLiteral("YesButton")), Qt::LeftButton);
    QVERIFY(answered);
    QVERIFY(fLayers->IsEmpty());
    TUiQueue::Drain();
    QVERIFY(!form);
  }

  void failingCallbackReachesTheErrorReport()
  {
    QStringList errors;
    auto previous = TErrorReport::Set([&errors](const QString &m) { errors.append(m); });
    auto *form = fLayers->Add(TMessageForm::YesNo(fWindow.get(), QStringLiteral("?"),
                                                  [](bool) { throw std::runtime_error("Server said no"); }));
    QTest::mouseClick(form->Body()->findChild<QPushButton *>(QStringLiteral("NoButton")), Qt::LeftButton);
    TErrorReport::Set(previous);
    QCOMPARE(errors, QStringList{QStringLiteral("Server said no")});
  }

  void greeting()
  {
    auto *form = fLayers->Add(TMessageForm::Obi(fWindow.get()));
    QVERIFY(!form->MessageLabel()->isVisible());
    QVERIFY(!form->ButtonsVisible());
    QCOMPARE(form->Image()->Source(), QStringLiteral(":/lottie/ObiLottie.json"));
    QVERIFY(!form->Image()->Loop());
    QVERIFY(fSounds.isEmpty());  // not before the greeting is on screen
    TUiQueue::Drain();
    QVERIFY(fSounds.isEmpty());
    // The animation fills the content area instead of the 185-high strip.
    QTest::qWait(0);
    auto *layout1 = form->Body()->findChild<QWidget *>(QStringLiteral("Layout1"));
    QCOMPARE(form->Image()->geometry(), layout1->rect());
    QVERIFY(form->Image()->height() > 300);
    TUiQueue::Drain();
    QTRY_COMPARE(fSounds, QList<TBeepType>{TBeepType::LightSaber});
  }

  void greetingNotShownMakesNoSound()
  {
    std::unique_ptr<TMessageForm> form(TMessageForm::Obi(fWindow.get()));
    QTest::qWait(50);
    TUiQueue::Drain();
    QVERIFY(fSounds.isEmpty());
  }
};

TARNSCAN_GUI_TEST_MAIN(TMessageFormTest)
#include "tst_messageform.moc"
