#pragma once

#include <QString>

// How an entry reached its field.
enum class TEntryKind {
  Typed,    // keys pressed by a person
  Scanned,  // a scanner's burst
};

// The key that ended an entry.
enum class TEntryEnd {
  Enter,
  Tab,
  None,  // nothing ended it (taken from the field as it stands)
};

// What the user entered into a field and handed on: the text and how it came.
// The key handlers of the scan screens build one from the field's text
// (Typed, ended by Enter) and hand it to the screen (TScanForm::SubmitCode) or
// to a quantity card's reading (TQuantityEntry::Enter). A plain value; any
// thread.
struct TEntry
{
  QString Text;
  TEntryKind Kind = TEntryKind::Typed;
  TEntryEnd End = TEntryEnd::Enter;
};
