// Sound clips: the file rules, the order of queued sounds, the debugger rule
// and the failures that reach the general error report.
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "shell/beeper.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadFile(const QString &path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &data)
{
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(data);
}

}  // namespace

class TBeeperTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> fDir;
  QList<QPair<TBeepType, QString>> fPlayed;
  QStringList fErrors;

  static bool Settled(QMediaPlayer::MediaStatus status)
  {
    return status == QMediaPlayer::NoMedia || status == QMediaPlayer::EndOfMedia ||
      status == QMediaPlayer::InvalidMedia;
  }

  // Lets the beeper hand clips to the media player even without a sound card
  // (the pipeline then decodes into no output).
  static void UsePlayer()
  {
    TBeeper::SetOutputCheck([] { return true; });
  }

private slots:
  void init()
  {
    fDir = std::make_unique<QTemporaryDir>();
    QVERIFY(fDir->isValid());
    TBeeper::SetSoundFolder(fDir->path());
    TBeeper::SetDebuggerCheck([] { return false; });
    // The media player is left alone unless a test asks for it (UsePlayer).
    TBeeper::SetOutputCheck([] { return false; });
    fPlayed.clear();
    fErrors.clear();
    TBeeper::SetPlayHook([this](TBeepType type, const QString &file) { fPlayed.append({type, file}); });
    TUiQueue::SetErrorReport([this](const QString &message) { fErrors.append(message); });
  }

  void cleanup()
  {
    TUiQueue::Drain();
    // A test that used the player leaves it once its clip has run to the end
    // (or failed), so the next test never meets a pipeline still setting up.
    QTRY_VERIFY_WITH_TIMEOUT(Settled(TBeeper::Instance().Player()->mediaStatus()), 15000);
    TBeeper::SetOutputCheck(nullptr);
    TBeeper::SetPlayHook(nullptr);
    TBeeper::SetDebuggerCheck(nullptr);
    TBeeper::SetSoundFolder(QString());
    TUiQueue::SetErrorReport(nullptr);
  }

  void fileNames_data()
  {
    QTest::addColumn<TBeepType>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("good") << TBeepType::Good << QStringLiteral("GoodBeep.mp3");
    QTest::newRow("bad") << TBeepType::Bad << QStringLiteral("BadBeep.mp3");
    QTest::newRow("notify") << TBeepType::Notify << QStringLiteral("NotifyBeep.mp3");
    QTest::newRow("light saber") << TBeepType::LightSaber << QStringLiteral("LightSaberBeep.mp3");
  }

  void fileNames()
  {
    QFETCH(TBeepType, type);
    QFETCH(QString, name);
    UsePlayer();
    TBeeper::Play(type);
    QVERIFY(fPlayed.isEmpty());  // queued, not played inside the caller
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 1);
    QCOMPARE(fPlayed[0].first, type);
    QCOMPARE(fPlayed[0].second, fDir->filePath(name));
    const QByteArray clip = ReadFile(TBeeper::ResourcePath(type));
    QVERIFY(clip.size() > 1000);
    QCOMPARE(ReadFile(fDir->filePath(name)), clip);
    QTRY_COMPARE(TBeeper::Instance().Player()->source(), QUrl::fromLocalFile(fDir->filePath(name)));
  }

  void existingFileIsPlayedAsItIs()
  {
    // Another clip under Notify's name is played instead of the built-in one.
    const QString path = TBeeper::FilePath(TBeepType::Notify);
    const QByteArray other = ReadFile(TBeeper::ResourcePath(TBeepType::LightSaber));
    WriteFile(path, other);
    TBeeper::Play(TBeepType::Notify);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 1);
    QCOMPARE(fPlayed[0].second, path);
    QCOMPARE(ReadFile(path), other);
  }

  void deletedFileIsWrittenAgain()
  {
    const QString path = TBeeper::FilePath(TBeepType::Good);
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QVERIFY(QFile::remove(path));
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 2);
    QCOMPARE(ReadFile(path), ReadFile(TBeeper::ResourcePath(TBeepType::Good)));
  }

  void twoSoundsRunInOrder()
  {
    TBeeper::Play(TBeepType::Good);
    TBeeper::Play(TBeepType::Bad);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 2);
    QCOMPARE(fPlayed[0].first, TBeepType::Good);
    QCOMPARE(fPlayed[1].first, TBeepType::Bad);
  }

  void noAudioOutputLeavesThePlayerAlone()
  {
    const QUrl before = TBeeper::Instance().Player()->source();
    TBeeper::Play(TBeepType::Notify);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 1);
    QVERIFY(QFile::exists(TBeeper::FilePath(TBeepType::Notify)));
    QVERIFY(before != QUrl::fromLocalFile(TBeeper::FilePath(TBeepType::Notify)));
    QCOMPARE(TBeeper::Instance().Player()->source(), before);
    QVERIFY(fErrors.isEmpty());
  }

  void requestWhileLoadingWaitsAndTheNewestWins()
  {
    // Replacing a clip whose decoder is still being set up can deadlock the
    // media back end, so the source must not change before loading is over.
    // Without a real audio output the back end reports a clip loaded before
    // its decoder is set up, so the newest request could still meet it.
    if (QMediaDevices::defaultAudioOutput().isNull())
      QSKIP("needs an audio output");
    UsePlayer();
    QMediaPlayer *player = TBeeper::Instance().Player();
    QTRY_VERIFY(player->mediaStatus() != QMediaPlayer::LoadingMedia);
    TBeeper::Play(TBeepType::LightSaber);
    TUiQueue::Drain();
    if (player->mediaStatus() != QMediaPlayer::LoadingMedia)
      QSKIP("the media back end loaded the clip at once");
    const QUrl first = QUrl::fromLocalFile(TBeeper::FilePath(TBeepType::LightSaber));
    QCOMPARE(player->source(), first);
    TBeeper::Play(TBeepType::Notify);
    TBeeper::Play(TBeepType::Bad);
    TUiQueue::Drain();
    QCOMPARE(player->source(), first);
    QTRY_COMPARE(player->source(), QUrl::fromLocalFile(TBeeper::FilePath(TBeepType::Bad)));
    QCOMPARE(fPlayed.size(), 3);
    QVERIFY(fErrors.isEmpty());
  }

  void realClipPlaysToTheEnd()
  {
    // Also without a sound card the pipeline decodes the clip to its end.
    UsePlayer();
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QTRY_COMPARE_WITH_TIMEOUT(TBeeper::Instance().Player()->mediaStatus(), QMediaPlayer::EndOfMedia, 15000);
    QVERIFY(fErrors.isEmpty());
  }

  void debuggerDropsTheSound()
  {
    TBeeper::SetDebuggerCheck([] { return true; });
    const int before = TUiQueue::Pending();
    TBeeper::Play(TBeepType::Bad);
    QCOMPARE(TUiQueue::Pending(), before);
    TUiQueue::Drain();
    QVERIFY(fPlayed.isEmpty());
    QVERIFY(!QFile::exists(TBeeper::FilePath(TBeepType::Bad)));
    QVERIFY(fErrors.isEmpty());
  }

  void tracerPid_data()
  {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("attached");
    QTest::newRow("none") << QByteArray("Name:\ttst\nState:\tR\nTracerPid:\t0\nUid:\t0\n") << false;
    QTest::newRow("traced") << QByteArray("Name:\ttst\nTracerPid:\t4242\nUid:\t0\n") << true;
    QTest::newRow("missing line") << QByteArray("Name:\ttst\n") << false;
  }

  void tracerPid()
  {
    QFETCH(QByteArray, status);
    QFETCH(bool, attached);
    QCOMPARE(TBeeper::TracerAttached(status), attached);
  }

  void unwritableFolderReachesTheErrorReport()
  {
    // A folder below a plain file cannot be created, whoever runs the test.
    const QString file = fDir->filePath(QStringLiteral("plain"));
    WriteFile(file, "x");
    TBeeper::SetSoundFolder(file + QStringLiteral("/sounds"));
    bool nextStepRan = false;
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Post([&nextStepRan] { nextStepRan = true; });
    TUiQueue::Drain();
    QVERIFY(nextStepRan);
    QVERIFY(fPlayed.isEmpty());
    QCOMPARE(fErrors.size(), 1);
    QVERIFY2(fErrors[0].contains(QStringLiteral("Unable to write sound file")), qPrintable(fErrors[0]));

    // The next request tries again.
    TBeeper::SetSoundFolder(fDir->path());
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 1);
  }

  void undecodableFileReachesTheErrorReport()
  {
    WriteFile(TBeeper::FilePath(TBeepType::Bad), QByteArray(4000, 'z'));
    UsePlayer();
    TBeeper::Play(TBeepType::Bad);
    TUiQueue::Drain();
    QTRY_VERIFY_WITH_TIMEOUT(!fErrors.isEmpty(), 15000);
    QVERIFY2(fErrors[0].startsWith(QStringLiteral("Unable to play sound")), qPrintable(fErrors[0]));
  }

  void defaultFolderIsPrivateToTheUser()
  {
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    TBeeper::SetSoundFolder(QString());
    const QString folder = TBeeper::SoundFolder();
    qputenv("XDG_RUNTIME_DIR", old);
    QCOMPARE(folder, runtime.filePath(QStringLiteral("Tarnscan")));
    const QFileInfo info(folder);
    QVERIFY(info.isDir());
    QCOMPARE(info.permissions() &
               (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                QFileDevice::WriteOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
  }
};

TARNSCAN_GUI_TEST_MAIN(TBeeperTest)
#include "tst_beeper.moc"
