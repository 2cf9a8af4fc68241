// Sound clips: the folder and file rules, the order of queued sounds, the
// debugger rule and the failures that reach the general error report.
#include "events/uiqueue.h"
#include "base/errorreport.h"
#include "guitestmain.h"
#include "shell/beeper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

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

// The environment that makes this program one of the instances of
// instancesStartingTogetherKeepEachOthersClips instead of the test.
constexpr const char *kInstanceFolder = "TARNSCAN_BEEPER_INSTANCE_FOLDER";
constexpr const char *kInstanceGo = "TARNSCAN_BEEPER_INSTANCE_GO";

// One instance: once the go file appears, plays every clip a few rounds from
// the shared folder. The exit code counts the failures reported and the
// clips that were not whole when played.
int RunInstance(int argc, char *argv[])
{
  QApplication app(argc, argv);
  const QString go = qEnvironmentVariable(kInstanceGo);
  TBeeper::SetSoundFolder(qEnvironmentVariable(kInstanceFolder));
  TBeeper::SetDebuggerCheck([] { return false; });
  TBeeper::SetOutputCheck([] { return false; });
  int faults = 0;
  TErrorReport::Set([&faults](const QString &message) {
    ++faults;
    qWarning("%s", qUtf8Printable(message));
  });
  TBeeper::SetPlayHook([&faults](TBeepType type, const QString &file) {
    if (ReadFile(file) != ReadFile(TBeeper::ResourcePath(type)))
      ++faults;
  });
  QDeadlineTimer deadline(60000);
  while (!QFile::exists(go) && !deadline.hasExpired())
    QThread::usleep(100);
  for (int round = 0; round < 5; ++round) {
    for (const TBeepType type : {TBeepType::Good, TBeepType::Bad, TBeepType::Notify, TBeepType::LightSaber})
      TBeeper::Play(type);
    TUiQueue::Drain();
  }
  return faults;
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
    TErrorReport::Set([this](const QString &message) { fErrors.append(message); });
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
    TErrorReport::Set(nullptr);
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

  // What stands under a clip's name decides whether it is written again: a
  // plain file of the clip's size is played as it is, anything else is
  // replaced (a link's target is left alone).
  void clipFileOfTheWrongKindIsWrittenAgain_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("keptAsItIs");
    QTest::newRow("same size, other bytes") << QStringLiteral("same size") << true;
    QTest::newRow("another clip") << QStringLiteral("other clip") << false;
    QTest::newRow("cut short") << QStringLiteral("half") << false;
    QTest::newRow("empty") << QStringLiteral("empty") << false;
    QTest::newRow("link to a clip-sized file") << QStringLiteral("link") << false;
  }

  void clipFileOfTheWrongKindIsWrittenAgain()
  {
    QFETCH(QString, kind);
    QFETCH(bool, keptAsItIs);
    const QString path = TBeeper::FilePath(TBeepType::Notify);
    const QByteArray clip = ReadFile(TBeeper::ResourcePath(TBeepType::Notify));
    const QString target = fDir->filePath(QStringLiteral("elsewhere.mp3"));
    QByteArray before;
    if (kind == QStringLiteral("same size"))
      before = QByteArray(clip.size(), 'x');
    else if (kind == QStringLiteral("other clip"))
      before = ReadFile(TBeeper::ResourcePath(TBeepType::LightSaber));
    else if (kind == QStringLiteral("half"))
      before = clip.left(clip.size() / 2);
    if (kind == QStringLiteral("link")) {
      WriteFile(target, QByteArray(clip.size(), 'y'));
      QVERIFY(QFile::link(target, path));
    } else {
      WriteFile(path, before);
    }
    TBeeper::Play(TBeepType::Notify);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 1);
    QCOMPARE(fPlayed[0].second, path);
    QCOMPARE(ReadFile(path), keptAsItIs ? before : clip);
    QVERIFY(!QFileInfo(path).isSymLink());
    if (kind == QStringLiteral("link"))
      QCOMPARE(ReadFile(target), QByteArray(clip.size(), 'y'));
    QVERIFY(fErrors.isEmpty());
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

  // A full disk or an unusable folder fails every beep alike: one report,
  // until a clip could be written again.
  void clipThatCannotBeWrittenIsReportedOnce()
  {
    const QString file = fDir->filePath(QStringLiteral("plain"));
    WriteFile(file, "x");
    const QString unusable = file + QStringLiteral("/sounds");
    TBeeper::SetSoundFolder(unusable);
    for (int i = 0; i < 3; ++i)
      TBeeper::Play(i == 1 ? TBeepType::Bad : TBeepType::Good);
    TUiQueue::Drain();
    QVERIFY(fPlayed.isEmpty());
    QCOMPARE(fErrors.size(), 1);

    TBeeper::SetSoundFolder(fDir->path());
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 1);

    // Failing again after a success is worth a report again.
    TBeeper::SetSoundFolder(unusable);
    TBeeper::Play(TBeepType::Good);
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QCOMPARE(fErrors.size(), 2);
    TBeeper::SetSoundFolder(fDir->path());
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    QCOMPARE(fPlayed.size(), 2);
  }

  // The sound folder is put right before use: a real folder of this user,
  // mode 0700, never a link followed to somewhere else.
  void soundFolderIsMadePrivate_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("usable");
    QTest::newRow("missing") << QStringLiteral("missing") << true;
    QTest::newRow("open to everyone") << QStringLiteral("0777") << true;
    QTest::newRow("link to another folder") << QStringLiteral("link") << true;
    QTest::newRow("a file in its place") << QStringLiteral("file") << true;
    QTest::newRow("another user's folder") << QStringLiteral("foreign") << false;
  }

  void soundFolderIsMadePrivate()
  {
    QFETCH(QString, kind);
    QFETCH(bool, usable);
    const QString folder = fDir->filePath(QStringLiteral("sounds"));
    const QString other = fDir->filePath(QStringLiteral("other"));
    const QByteArray path = QFile::encodeName(folder);
    if (kind == QStringLiteral("0777")) {
      QVERIFY(QDir().mkdir(folder));
      QCOMPARE(::chmod(path.constData(), 0777), 0);
    } else if (kind == QStringLiteral("link")) {
      QVERIFY(QDir().mkdir(other));
      QVERIFY(QFile::link(other, folder));
    } else if (kind == QStringLiteral("file")) {
      WriteFile(folder, "x");
    } else if (kind == QStringLiteral("foreign")) {
      QVERIFY(QDir().mkdir(folder));
      if (::chown(path.constData(), 65534, 65534) != 0)
        QSKIP("needs to run as root to give a folder away");
    }
    TBeeper::SetSoundFolder(folder);
    TBeeper::Play(TBeepType::Good);
    TUiQueue::Drain();
    if (!usable) {
      QVERIFY(fPlayed.isEmpty());
      QCOMPARE(fErrors.size(), 1);
      QVERIFY2(fErrors[0].contains(QStringLiteral("belongs to another user")), qPrintable(fErrors[0]));
      TBeeper::SetSoundFolder(fDir->path());  // a success, so the next failure is reported again
      TBeeper::Play(TBeepType::Good);
      TUiQueue::Drain();
      return;
    }
    QCOMPARE(fPlayed.size(), 1);
    QVERIFY(fErrors.isEmpty());
    struct stat info = {};
    QCOMPARE(::lstat(path.constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    QCOMPARE(ReadFile(TBeeper::FilePath(TBeepType::Good)), ReadFile(TBeeper::ResourcePath(TBeepType::Good)));
    if (kind == QStringLiteral("link"))
      QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  }

  // Instances starting together, all on one empty folder: each plays only
  // whole clips, none reports a failure, and nothing but the four clips is
  // left (see RunInstance below).
  void instancesStartingTogetherKeepEachOthersClips()
  {
    const QString folder = fDir->filePath(QStringLiteral("shared"));
    const QString go = fDir->filePath(QStringLiteral("go"));
    std::vector<std::unique_ptr<QProcess>> instances;
    for (int i = 0; i < 4; ++i) {
      auto process = std::make_unique<QProcess>();
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QString::fromLatin1(kInstanceFolder), folder);
      environment.insert(QString::fromLatin1(kInstanceGo), go);
      process->setProcessEnvironment(environment);
      process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      process->start(QCoreApplication::applicationFilePath(), {});
      QVERIFY(process->waitForStarted());
      instances.push_back(std::move(process));
    }
    WriteFile(go, "go");
    for (const auto &process : instances) {
      QVERIFY(process->waitForFinished(120000));
      QCOMPARE(process->exitStatus(), QProcess::NormalExit);
      QCOMPARE(process->exitCode(), 0);
    }
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left,
             QStringList({QStringLiteral("BadBeep.mp3"), QStringLiteral("GoodBeep.mp3"),
                          QStringLiteral("LightSaberBeep.mp3"), QStringLiteral("NotifyBeep.mp3")}));
  }

  void undecodableFileReachesTheErrorReport()
  {
    // Of the clip's size, so it is taken as it is.
    WriteFile(TBeeper::FilePath(TBeepType::Bad),
              QByteArray(ReadFile(TBeeper::ResourcePath(TBeepType::Bad)).size(), 'z'));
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

TARNSCAN_GUI_TEST_MAIN_PREPARED(TBeeperTest, "en_US",
                                if (qEnvironmentVariableIsSet(kInstanceFolder)) return RunInstance(argc, argv))
#include "tst_beeper.moc"
