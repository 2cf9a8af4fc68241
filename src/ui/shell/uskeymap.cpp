#include "uskeymap.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <memory>

namespace {

// The X11 core protocol's modifier bit for Lock (Caps Lock) in a key event's
// state, which the xcb platform hands on as QKeyEvent::nativeModifiers().
constexpr quint32 kXLockMask = 0x02;

// libxkbcommon's US keymap and the masks of the modifiers we set, built once.
class TUsLayout
{
public:
  TUsLayout()
  {
    // No XKB_DEFAULT_* from the environment: the layout is "us", always.
    fContext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!fContext)
      return;
    xkb_context_set_log_level(fContext, XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    fKeymap = xkb_keymap_new_from_names(fContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!fKeymap)
      return;
    fShift = Mask(XKB_MOD_NAME_SHIFT);
    fControl = Mask(XKB_MOD_NAME_CTRL);
    fCapsLock = Mask(XKB_MOD_NAME_CAPS);
    fNumLock = Mask(XKB_MOD_NAME_NUM);
  }

  ~TUsLayout()
  {
    xkb_keymap_unref(fKeymap);
    xkb_context_unref(fContext);
  }

  TUsLayout(const TUsLayout &) = delete;
  TUsLayout &operator=(const TUsLayout &) = delete;

  bool IsAvailable() const { return fKeymap != nullptr; }

  std::optional<QString> Character(quint32 code, Qt::KeyboardModifiers modifiers, bool capsLock) const
  {
    if (!fKeymap || code == 0)
      return std::nullopt;
    if (code < xkb_keymap_min_keycode(fKeymap) || code > xkb_keymap_max_keycode(fKeymap))
      return QString();
    // A state of its own per key: the keymap is shared, states are not.
    const std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(fKeymap), &xkb_state_unref);
    if (!state)
      return std::nullopt;
    xkb_mod_mask_t depressed = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
      depressed |= fShift;
    if (modifiers.testFlag(Qt::ControlModifier))
      depressed |= fControl;
    const xkb_mod_mask_t locked = fNumLock | (capsLock ? fCapsLock : 0);
    xkb_state_update_mask(state.get(), depressed, 0, locked, 0, 0, 0);
    // With the capitalisation and the control transformation (Ctrl+] is GS).
    std::array<char, 64> buffer{};
    const int length = xkb_state_key_get_utf8(state.get(), code, buffer.data(), buffer.size());
    if (length <= 0 || length >= int(buffer.size()))
      return QString();
    return QString::fromUtf8(buffer.data(), length);
  }

private:
  xkb_mod_mask_t Mask(const char *name) const
  {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(fKeymap, name);
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t(1) << index;
  }

  xkb_context *fContext = nullptr;
  xkb_keymap *fKeymap = nullptr;
  xkb_mod_mask_t fShift = 0;
  xkb_mod_mask_t fControl = 0;
  xkb_mod_mask_t fCapsLock = 0;
  xkb_mod_mask_t fNumLock = 0;
};

const TUsLayout &Layout()
{
  static const TUsLayout layout;
  return layout;
}

}  // namespace

TEntryKey TUsKeymap::KeyOf(const QKeyEvent &event)
{
  TEntryKey key;
  key.Code = event.nativeScanCode();
  key.Modifiers = event.modifiers();
  key.CapsLock = QGuiApplication::platformName() == u"xcb" && (event.nativeModifiers() & kXLockMask) != 0;
  key.Text = event.text();
  return key;
}

std::optional<QString> TUsKeymap::Character(quint32 code, Qt::KeyboardModifiers modifiers, bool capsLock)
{
  return Layout().Character(code, modifiers, capsLock);
}

std::optional<QString> TUsKeymap::Read(const QList<TEntryKey> &keys)
{
  QString text;
  for (const TEntryKey &key : keys) {
    const std::optional<QString> character = Character(key.Code, key.Modifiers, key.CapsLock);
    if (!character)
      return std::nullopt;
    text += *character;
  }
  return text;
}

TUsKeymap::TReading TUsKeymap::Check(const TEntry &entry)
{
  TReading reading;
  reading.Arrived = entry.LayoutText();
  for (const TEntryKey &key : entry.Keys)
    reading.CapsLock = reading.CapsLock || key.CapsLock;
  if (entry.Keys.isEmpty())
    return reading;  // nothing to read again (a serial scan, or no keys kept)
  if (const std::optional<QString> us = Read(entry.Keys)) {
    reading.Known = true;
    reading.Us = *us;
    reading.Differs = *us != reading.Arrived;
  }
  return reading;
}

bool TUsKeymap::IsAvailable()
{
  return Layout().IsAvailable();
}
