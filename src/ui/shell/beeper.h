#pragma once

#include <QString>

#include <functional>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

// The program's four sound clips, in this order.
enum class TBeepType { Good, Bad, Notify, LightSaber };

// Plays the sound clips. Fire-and-forget: Play queues the playing on the UI
// queue and returns at once; the step runs after the current handler.
//
// The queued step plays "<name>.mp3" (GoodBeep, BadBeep, NotifyBeep,
// LightSaberBeep) from the per-user sound folder, after making sure of both:
// the folder is a real folder (not a symbolic link) of this user with mode
// 0700 (a link or file in its place is replaced by a new folder, other
// permissions are set to 0700, another user's folder is refused); the file is
// a plain file of the embedded clip's size, else the clip is written again,
// into a temporary file of this process and renamed over the name, so two
// instances starting together never remove or cut each other's files. A file
// of the right size is played as it is. Starting a clip cuts off the one
// still playing, so of two sounds asked for in one handler only the second is
// heard.
//
// A clip that cannot be written (full disk, unusable folder) reaches the
// general error report (TErrorReport::Report) once, and the program carries
// on; later requests try again silently until one succeeds, after which a
// new failure is reported again. A clip that cannot be played is reported
// each time. While a debugger is attached (TracerPid in /proc/self/status) sounds
// are dropped silently. Without an audio output the files are written but
// nothing is played. The media player is never stopped or given a new source
// while it is loading a clip (that can deadlock Qt's GStreamer back end); a
// request made meanwhile waits, the newest one winning.
//
// One beeper per process, created by the first queued step (so a Play call
// itself is cheap) and destroyed with the application object. It owns its media player. UI thread only.
class TBeeper
{
public:
  static void Play(TBeepType value);

  // Queue one clip on this beeper (Play's work).
  void Beep(TBeepType value);

  // "GoodBeep", "BadBeep", "NotifyBeep", "LightSaberBeep".
  static QString ResourceName(TBeepType value);
  // The clip's embedded resource, e.g. ":/sounds/GoodBeep.mp3".
  static QString ResourcePath(TBeepType value);

  // The folder that holds the sound files: the user's runtime folder
  // (XDG_RUNTIME_DIR), else the user's cache folder, plus "/Tarnscan",
  // created (or put right) as above. Not the shared temporary folder.
  static QString SoundFolder();
  // SoundFolder() joined with ResourceName() + ".mp3".
  static QString FilePath(TBeepType value);

  // True when the text of /proc/<pid>/status shows a tracer (TracerPid != 0).
  static bool TracerAttached(const QByteArray &statusText);

  // Test seams. Each returns the previous value.
  // Observes every clip as it is requested from the player (after the file
  // rules; a request made while a clip is loading starts later).
  using TPlayHook = std::function<void(TBeepType value, const QString &file)>;
  static TPlayHook SetPlayHook(TPlayHook hook);
  // Overrides SoundFolder(); an empty string restores the default.
  static QString SetSoundFolder(const QString &folder);
  // Overrides the debugger check; an empty function restores the default.
  using TDebuggerCheck = std::function<bool()>;
  static TDebuggerCheck SetDebuggerCheck(TDebuggerCheck check);
  // Overrides the check for an audio output (the system's default output
  // device); an empty function restores the default.
  using TOutputCheck = std::function<bool()>;
  static TOutputCheck SetOutputCheck(TOutputCheck check);

  // The single beeper, created on first use.
  static TBeeper &Instance();
  QMediaPlayer *Player() const { return fPlayer; }
  // Silences the player (at once, or once the clip being loaded is loaded)
  // and drops a sound still waiting.
  void Stop();

  TBeeper(const TBeeper &) = delete;
  TBeeper &operator=(const TBeeper &) = delete;

private:
  TBeeper();
  ~TBeeper();
  static void Destroy();
  void PlayNow(TBeepType value);
  // Makes sure the folder and the clip's file are as they should be (see
  // above). The error report's text on failure, else an empty text.
  static QString PrepareClip(TBeepType value, const QString &file);
  // Carries out the request held back while a clip was loading, once the
  // player has stopped loading.
  void StartPending();
  void Start(const QString &file);

  QMediaPlayer *fPlayer = nullptr;
  QAudioOutput *fOutput = nullptr;
  // The newest request held back while a clip was loading: a file to play,
  // or an empty text for Stop().
  std::optional<QString> fPending;
  // A clip could not be written and that was reported; cleared once one is.
  bool fClipFailureReported = false;
};
