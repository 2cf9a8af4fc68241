#include "beeper.h"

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

#include <stdexcept>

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

}  // namespace

TBeeper::TBeeper()
{
  fPlayer = new QMediaPlayer();
  fOutput = new QAudioOutput();
  fPlayer->setAudioOutput(fOutput);
  // A clip that cannot be decoded or played goes to the general error report.
  QObject::connect(fPlayer, &QMediaPlayer::errorOccurred, fPlayer, [](QMediaPlayer::Error, const QString &text) {
    TUiQueue::ReportError(QStringLiteral("Unable to play sound: %1").arg(text));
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

void TBeeper::PlayNow(TBeepType value)
{
  const QString file = FilePath(value);
  if (!QFileInfo::exists(file)) {
    QFile resource(ResourcePath(value));
    if (!resource.open(QIODevice::ReadOnly))
      Fail(QStringLiteral("Unable to open sound resource %1").arg(ResourceName(value)));
    const QByteArray clip = resource.readAll();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(clip) != clip.size() || !out.flush()) {
      const QString reason = out.errorString();
      out.close();
      out.remove();
      Fail(QStringLiteral("Unable to write sound file %1: %2").arg(file, reason));
    }
  }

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
  if (!QFileInfo::exists(folder)) {
    QDir().mkpath(base);
    QDir(base).mkdir(QStringLiteral("Tarnscan"),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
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
