#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What a run of keys amounts to: one entry into a field, with how it ended
// and whether a scanner or a person produced it (TKeyBurst tells).
enum class TEntryKind {
  Typed,    // keys a person pressed (or any key whose timing is not known)
  Scanned,  // a scanner's burst
};

// The key that ended the entry.
enum class TEntryEnd {
  Enter,  // Return or the keypad's Enter (a serial scan's line end too)
  Tab,    // a scanner set up to end its scans with Tab
  None,   // no terminator: the keys ran out (a scanner without suffix), or
          // the field was taken as it stands
};

// One key press of an entry as the keyboard sent it: where the key sits and
// what was held with it, so that the entry can be read again through another
// layout (a scanner left on the US keyboard, see TUsKeymap).
struct TEntryKey
{
  // The key's hardware code: the X keycode (QKeyEvent::nativeScanCode(), the
  // evdev code + 8), the same whatever the layout. 0 when not known (keys
  // made by the program or a test, other platforms).
  quint32 Code = 0;
  // Shift, Control, Alt... held with the key.
  Qt::KeyboardModifiers Modifiers;
  // Caps Lock was on (only known on X11).
  bool CapsLock = false;
  // What the terminal's own layout made of the key; may be empty (Control
  // with a key that has no control character).
  QString Text;
};

// One entry: the text a field gets, how it ended, what produced it, and the
// keys it was made of. Modifier keys (Shift, Control) and the terminator are
// not among the keys: one key per key press that gave the text. An entry that
// did not come from keys (a serial scanner, a field's text handed on) has
// none. `TEntry{text}` is a field's text typed and ended with Enter.
//
// A plain value: copied freely, any thread.
struct TEntry
{
  QString Text;
  TEntryKind Kind = TEntryKind::Typed;
  TEntryEnd End = TEntryEnd::Enter;
  QList<TEntryKey> Keys = {};

  // What the terminal's layout made of the keys, joined (for a keyboard
  // entry normally Text, unless Text was read through another layout).
  QString LayoutText() const
  {
    QString text;
    for (const TEntryKey &key : Keys)
      text += key.Text;
    return text;
  }
};
