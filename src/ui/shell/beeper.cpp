#include "beeper.h"
#include "base/errorreport.h"

#include "events/uiqueue.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QAudioDevice>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TBeeper *gBeeper = nullptr;
TBeeper::TPlayHook gPlayHook;
TBeeper::TDebuggerCheck gDebuggerCheck;
TBeeper::TOutputCheck gOutputCheck;
QString gFolderOverride;

bool DebuggerAttached()
{
  if (gDebuggerCheck)
    return gDebuggerCheck();
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return false;
  return TBeeper::TracerAttached(status.readAll());
}

bool AudioOutputPresent()
{
  if (gOutputCheck)
    return gOutputCheck();
  return !QMediaDevices::defaultAudioOutput().isNull();
}

[[noreturn]] void Fail(const QString &message)
{
  throw std::runtime_error(message.toStdString());
}

QString ErrnoText(int error)
{
  return QString::fromLocal8Bit(std::strerror(error));
}

// An open descriptor, closed when it goes.
class TFileDescriptor
{
public:
  explicit TFileDescriptor(int fd) : fFd(fd) {}
  ~TFileDescriptor()
  {
    if (fFd >= 0)
      ::close(fFd);
  }
  TFileDescriptor(const TFileDescriptor &) = delete;
  TFileDescriptor &operator=(const TFileDescriptor &) = delete;
  int Get() const { return fFd; }

private:
  int fFd;
};

// Opens the sound folder, making it first when it is not there, as a real
// folder of this user with mode 0700. What stands in its way is dealt with
// on the open descriptor, never on a path checked earlier: a symbolic link
// (never followed) or a file in its place is removed and the folder made
// anew; a folder of ours with other permissions is set to 0700; a folder of
// another user is refused. Returns the descriptor, or -1 with the reason.
int OpenPrivateFolder(const QString &folder, QString &reason)
{
  const QByteArray path = QFile::encodeName(folder);
  // Another instance may be doing the same at the same moment: a few rounds
  // let both end with the one folder.
  for (int round = 0; round < 3; ++round) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
      const int error = errno;
      reason = QStringLiteral("the folder %1 cannot be made: %2").arg(folder, ErrnoText(error));
      return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error != ELOOP && error != ENOTDIR) {
        reason = QStringLiteral("the folder %1 cannot be opened: %2").arg(folder, ErrnoText(error));
        return -1;
      }
      // A symbolic link or a file where the folder belongs.
      struct stat entry = {};
      if (::lstat(path.constData(), &entry) == 0 && !S_ISDIR(entry.st_mode) && ::unlink(path.constData()) != 0 &&
          errno != ENOENT) {
        const int failure = errno;
        reason = QStringLiteral("%1 is not a folder and cannot be removed: %2").arg(folder, ErrnoText(failure));
        return -1;
      }
      continue;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
      ::close(fd);
      reason = QStringLiteral("the folder %1 belongs to another user").arg(folder);
      return -1;
    }
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
      const int error = errno;
      ::close(fd);
      reason = QStringLiteral("the folder %1 cannot be made private: %2").arg(folder, ErrnoText(error));
      return -1;
    }
    return fd;
  }
  reason = QStringLiteral("the folder %1 keeps being replaced").arg(folder);
  return -1;
}

// Makes sure `name` in the folder is a plain file of the clip's size, writing
// the clip when it is not (missing, cut short, replaced by something else).
// The clip goes into a file of this process's own first and is then renamed
// over the name, so whoever plays it (this or another instance) sees the old
// file or the whole new one, and no instance ever removes a file another one
// wrote. Returns the reason on failure, else an empty text.
QString WriteClipUnlessPresent(int folder, const QByteArray &name, const QByteArray &clip)
{
  struct stat entry = {};
  if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode) &&
      entry.st_size == clip.size())
    return QString();

  static std::atomic<unsigned> gCounter{0};
  const QByteArray temporary = '.' + name + '.' + QByteArray::number(::getpid()) + '.' +
    QByteArray::number(++gCounter) + QByteArrayLiteral(".tmp");
  const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return ErrnoText(errno);
  int error = 0;
  for (qsizetype done = 0; done < clip.size() && error == 0;) {
    const ssize_t n = ::write(fd, clip.constData() + done, std::size_t(clip.size() - done));
    if (n > 0)
      done += n;
    else if (n < 0 && errno != EINTR)
      error = errno;
    else if (n == 0)
      error = ENOSPC;
  }
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
    error = errno;
  if (error != 0) {
    ::unlinkat(folder, temporary.constData(), 0);
    return ErrnoText(error);
  }
  return QString();
}

}  // namespace

TBeeper::TBeeper()
{
  fPlayer = new QMediaPlayer();
  fOutput = new QAudioOutput();
  fPlayer->setAudioOutput(fOutput);
  // A clip that cannot be decoded or played goes to the general error report.
  QObject::connect(fPlayer, &QMediaPlayer::errorOccurred, fPlayer, [](QMediaPlayer::Error, const QString &text) {
    TErrorReport::Report(QStringLiteral("Unable to play sound: %1").arg(text));
  });
  // A sound held back while a clip was loading starts once loading is over
  // (a timer of the player's own, so nothing runs after the beeper is gone).
  QObject::connect(fPlayer, &QMediaPlayer::mediaStatusChanged, fPlayer, [this](QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::LoadingMedia && fPending)
      QTimer::singleShot(0, fPlayer, [this] { StartPending(); });
  });
}

TBeeper::~TBeeper()
{
  delete fPlayer;
  delete fOutput;
}

TBeeper &TBeeper::Instance()
{
  if (!gBeeper) {
    gBeeper = new TBeeper();
    // The player must go before the application object does.
    qAddPostRoutine(&TBeeper::Destroy);
  }
  return *gBeeper;
}

void TBeeper::Destroy()
{
  delete gBeeper;
  gBeeper = nullptr;
}

void TBeeper::Play(TBeepType value)
{
  // The beeper and its media player are made by the first queued step, not
  // here: loading the media back end is slow and must not hold up the caller.
  if (DebuggerAttached())
    return;
  TUiQueue::Post([value] { Instance().PlayNow(value); });
}

void TBeeper::Beep(TBeepType value)
{
  if (DebuggerAttached())
    return;
  TUiQueue::Post([this, value] { PlayNow(value); });
}

QString TBeeper::PrepareClip(TBeepType value, const QString &file)
{
  QFile resource(ResourcePath(value));
  if (!resource.open(QIODevice::ReadOnly))
    return QStringLiteral("Unable to open sound resource %1").arg(ResourceName(value));
  const QByteArray clip = resource.readAll();
  QString reason;
  const TFileDescriptor folder(OpenPrivateFolder(QFileInfo(file).path(), reason));
  if (folder.Get() >= 0)
    reason = WriteClipUnlessPresent(folder.Get(), QFile::encodeName(QFileInfo(file).fileName()), clip);
  if (reason.isEmpty())
    return QString();
  return QStringLiteral("Unable to write sound file %1: %2").arg(file, reason);
}

void TBeeper::PlayNow(TBeepType value)
{
  const QString file = FilePath(value);
  // A full disk or an unusable folder fails every beep alike: one report
  // until a clip is ready again, not one per beep.
  const QString failure = PrepareClip(value, file);
  if (!failure.isEmpty()) {
    if (!fClipFailureReported) {
      fClipFailureReported = true;
      TErrorReport::Report(failure);
    }
    return;
  }
  fClipFailureReported = false;

  if (gPlayHook) {
    TPlayHook hook = gPlayHook;
    hook(value, file);
  }
  // Without an audio output there is nothing to hear, and the GStreamer back
  // end then reports a clip loaded before its decoder is set up, so no moment
  // would be safe to stop or replace it (see below): the player is left alone.
  if (!AudioOutputPresent())
    return;
  if (fPlayer->mediaStatus() == QMediaPlayer::LoadingMedia) {
    // Stopping or replacing a clip while its decoder is still being set up
    // can deadlock Qt's GStreamer back end (the UI thread flushes the
    // pipeline while the streaming thread adds the decoder's pads, each
    // waiting for the other's lock), freezing the terminal. The newest
    // request waits until loading is over (however long that takes on a
    // loaded machine) and replaces any request still waiting.
    fPending = file;
    return;
  }
  Start(file);
}

void TBeeper::Stop()
{
  if (fPlayer->mediaStatus() == QMediaPlayer::LoadingMedia) {
    fPending = QString();
    return;
  }
  fPending.reset();
  fPlayer->stop();
}

void TBeeper::StartPending()
{
  if (!fPending || fPlayer->mediaStatus() == QMediaPlayer::LoadingMedia)
    return;
  const QString file = *fPending;
  fPending.reset();
  Start(file);
}

void TBeeper::Start(const QString &file)
{
  // A new source cuts off the clip still playing.
  fPlayer->stop();
  if (file.isEmpty())
    return;
  fPlayer->setSource(QUrl::fromLocalFile(file));
  fPlayer->play();
}

QString TBeeper::ResourceName(TBeepType value)
{
  switch (value) {
  case TBeepType::Good: return QStringLiteral("GoodBeep");
  case TBeepType::Bad: return QStringLiteral("BadBeep");
  case TBeepType::Notify: return QStringLiteral("NotifyBeep");
  case TBeepType::LightSaber: return QStringLiteral("LightSaberBeep");
  }
  return QStringLiteral("GoodBeep");
}

QString TBeeper::ResourcePath(TBeepType value)
{
  return QStringLiteral(":/sounds/%1.mp3").arg(ResourceName(value));
}

QString TBeeper::SoundFolder()
{
  if (!gFolderOverride.isEmpty())
    return gFolderOverride;
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (base.isEmpty())
    Fail(QStringLiteral("No per-user folder for the sound files"));
  const QString folder = QDir(base).filePath(QStringLiteral("Tarnscan"));
  QDir().mkpath(base);
  // Made (or put right) here already; a failure is reported when a clip is
  // written.
  QString reason;
  const TFileDescriptor checked(OpenPrivateFolder(folder, reason));
  return folder;
}

QString TBeeper::FilePath(TBeepType value)
{
  return QDir(SoundFolder()).filePath(ResourceName(value) + QStringLiteral(".mp3"));
}

bool TBeeper::TracerAttached(const QByteArray &statusText)
{
  for (const QByteArray &line : statusText.split('\n')) {
    if (line.startsWith("TracerPid:")) {
      bool ok = false;
      const long pid = line.mid(10).trimmed().toLong(&ok);
      return ok && pid != 0;
    }
  }
  return false;
}

TBeeper::TPlayHook TBeeper::SetPlayHook(TPlayHook hook)
{
  std::swap(gPlayHook, hook);
  return hook;
}

QString TBeeper::SetSoundFolder(const QString &folder)
{
  QString previous = gFolderOverride;
  gFolderOverride = folder;
  return previous;
}

TBeeper::TOutputCheck TBeeper::SetOutputCheck(TOutputCheck check)
{
  std::swap(gOutputCheck, check);
  return check;
}

TBeeper::TDebuggerCheck TBeeper::SetDebuggerCheck(TDebuggerCheck check)
{
  std::swap(gDebuggerCheck, check);
  return check;
}
