#include "scan/keyburst.h"

#include <Qt>

TKeyBurst::TStep TKeyBurst::Press(quint64 timestamp, bool autoRepeat, TKey key)
{
  if (timestamp == 0 || autoRepeat) {
    // No timing to go by (or a key held down): a person's key, alone.
    fOpen = true;
    fLastTimed = false;
    fCharacters = 0;
    fKind = TKind::Typed;
    return {true, fKind};
  }

  const auto now = quint32(timestamp);
  const quint32 gap = now - fLastTime;  // modulo 2^32; a key from the past gives a huge gap
  bool continues = false;
  if (fOpen && fLastTimed) {
    switch (fKind) {
    case TKind::Scanned: continues = gap <= kScanPauseMs; break;
    case TKind::Undecided:
      continues = gap <= kScanGapMs;
      if (!continues && gap < kTypedGapMs && !fLateSpent) {
        continues = true;  // forgiven once: a late key of a busy machine
        fLateSpent = true;
      }
      break;
    case TKind::Typed: break;
    }
  }
  if (!continues) {
    fOpen = true;
    fCharacters = 0;
    fLateSpent = false;
    fKind = TKind::Undecided;
  }
  fLastTimed = true;
  fLastTime = now;

  if (key == TKey::Terminator) {
    // A run that ends before it has enough characters for a scan was typed.
    // A scan's run goes on: the next scan of a batch may come right behind.
    if (fKind == TKind::Undecided)
      fKind = TKind::Typed;
  } else if (++fCharacters >= kMinScanCharacters && fKind == TKind::Undecided) {
    fKind = TKind::Scanned;
  }
  return {!continues, fKind};
}

TKeyBurst::TKind TKeyBurst::Silence()
{
  if (!fOpen)
    return fKind;
  fOpen = false;
  if (fKind == TKind::Undecided)
    fKind = TKind::Typed;
  return fKind;
}

int TKeyBurst::HoldMs() const
{
  if (!fOpen)
    return 0;
  switch (fKind) {
  case TKind::Undecided: return int(fLateSpent ? kScanGapMs : kTypedGapMs) + kReadDelayMs;
  case TKind::Scanned: return int(kScanPauseMs) + kReadDelayMs;
  case TKind::Typed: break;
  }
  return 0;
}

bool TKeyBurst::IsModifierKey(int qtKey)
{
  switch (qtKey) {
  case Qt::Key_Shift:
  case Qt::Key_Control:
  case Qt::Key_Meta:
  case Qt::Key_Alt:
  case Qt::Key_AltGr:
  case Qt::Key_CapsLock:
  case Qt::Key_NumLock:
  case Qt::Key_ScrollLock:
  case Qt::Key_Super_L:
  case Qt::Key_Super_R:
  case Qt::Key_Hyper_L:
  case Qt::Key_Hyper_R: return true;
  default: return false;
  }
}
