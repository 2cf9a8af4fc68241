#pragma once

#include "scan/entry.h"

#include <QString>

#include <optional>

class QKeyEvent;

// Reads keys by where they sit on the keyboard, through the US layout.
//
// A keyboard-mode scanner sends key positions, not characters: one set up
// for the US keyboard, on a terminal with a German layout, sends the keys of
// "]C1 ... Ctrl+] ... -YZ" and the terminal makes "+C1 ... + ... ßZY" of
// them. The keys' hardware codes (the X keycode, the same whatever the
// layout) read through the US layout give back what the scanner meant, GS
// (Ctrl + the "]" key) included.
//
// The US layout is libxkbcommon's own ("evdev" rules, "pc105", "us"), built
// once on first use from the system's keyboard data (xkb-data), not a table
// of ours. Shift, Control and Caps Lock count as the key had them; Num Lock
// is taken as on (a scanner's keypad keys mean digits); Alt and other
// modifiers are ignored.
//
// Static members only; any thread (the keymap is built once and only read).
class TUsKeymap final
{
public:
  TUsKeymap() = delete;

  // A key press as an entry keeps it: hardware code, modifiers, Caps Lock
  // (from the X modifier state, so only on the xcb platform), and the text
  // the terminal's layout gave.
  static TEntryKey KeyOf(const QKeyEvent &event);

  // What the US layout gives for X keycode `code` (evdev code + 8) with the
  // modifiers: a character, a control character (Ctrl+] is GS, 0x1D), or ""
  // for a key that gives none (Shift, arrows). Null when the keymap cannot be
  // built or the code is 0 (not known).
  static std::optional<QString> Character(quint32 code, Qt::KeyboardModifiers modifiers, bool capsLock);

  // The keys read through the US layout, one after the other. Null when a
  // key's code is not known or the keymap cannot be built.
  static std::optional<QString> Read(const QList<TEntryKey> &keys);

  // How an entry compares with its US reading (what the Scan Test shows).
  struct TReading
  {
    bool Known = false;     // every key's code was known and the keymap built
    QString Arrived;        // what the terminal's layout made of the keys
    QString Us;             // the same keys on the US layout (empty unless Known)
    bool Differs = false;   // Known, and Us is not what arrived
    bool CapsLock = false;  // Caps Lock was on for one of the keys
  };
  static TReading Check(const TEntry &entry);

  // The keymap could be built (false without the system's keyboard data).
  static bool IsAvailable();
};
