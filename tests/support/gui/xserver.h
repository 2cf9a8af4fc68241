#pragma once

#include <QString>

#include <optional>

// A private X server for the tests that need real key events: Xvfb on a free
// display, the keyboard layout switched with setxkbmap, keys sent through
// XTest as a keyboard (or a keyboard-mode scanner) would send them.
//
//   TARNSCAN_GUI_TEST_MAIN_PREPARED(TMyTest, "en_US", TXServer::Start())
//   ...
//   if (!TXServer::IsRunning()) QSKIP(qPrintable(TXServer::Why()));
//   TXServer::SetLayout(u"de"_s);
//   TXServer::TypeUs(u"]C1..."_s);      // at US key positions
//
// Start() runs before the application object: it starts Xvfb (with
// -noreset, so the layout stays when clients come and go) and points this
// process at it (DISPLAY, QT_QPA_PLATFORM=xcb). Without Xvfb the test keeps
// the offscreen platform and IsRunning() is false. The server goes when the
// process ends (also when the test crashes).
//
// Keys go to the window with the X input focus. Key codes are X keycodes
// (evdev code + 8). A gap between keys is timed by the X server itself
// (XTest's delay), so the keys' time stamps keep it however busy this
// process is. UI thread only.
class TXServer final
{
public:
  TXServer() = delete;

  static void Start();
  static bool IsRunning();
  // Why the server is not running (for QSKIP).
  static QString Why();
  // ":<n>".
  static QString DisplayName();

  // setxkbmap <layout>; false (with a warning) when it failed.
  static bool SetLayout(const QString &layout);

  // One key press or release, `delayMs` after the one before.
  static void Key(unsigned keycode, bool press, unsigned long delayMs = 0);
  // Press and release, with modifiers held: Shift (50) and Control (37).
  static void Click(unsigned keycode, bool shift = false, bool control = false, unsigned long delayMs = 0);
  // Where a character sits on the US layout: X keycode, Shift, Control (GS
  // is Control + "]", CR is Return); null when it has no key here. Needs no
  // server.
  struct TUsKey
  {
    unsigned Code = 0;
    bool Shift = false;
    bool Control = false;
  };
  static std::optional<TUsKey> UsKey(QChar c);
  // Types `text` at the keys of the US layout (letters, digits, "]-", GS as
  // Control + "]", CR as Return), `gapMs` between key presses; false (with a
  // warning) for a character that has no key here.
  static bool TypeUs(const QString &text, unsigned long gapMs = 0);
  // Sends what was queued and waits until the server has taken it (keys
  // sent with a gap: until the last of them).
  static void Sync();
  // Sends what was queued without waiting.
  static void Flush();
};
