#pragma once

// The entry (TEntry, TEntryKind, TEntryEnd) lives in the core, with the keys
// it was made of: one definition for the screens, the key filter and the
// scanner input.
#include "scan/entry.h"
