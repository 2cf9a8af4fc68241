#pragma once

// Marks a hand-over of an object from one thread to another that happens
// inside the Qt library: a posted event, a queued call, a pool task. Debian's
// Qt is not built with ThreadSanitizer, so in our ThreadSanitizer builds the
// locking that orders the two threads is invisible and every such hand-over
// would be reported as a race. HandOver goes on the sending side once the
// object is complete, TakeOver on the receiving side before it is used; the
// same address on both sides. Both are empty in every other build.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

inline void HandOver(const void *object)
{
  __tsan_release(const_cast<void *>(object));
}

inline void TakeOver(const void *object)
{
  __tsan_acquire(const_cast<void *>(object));
}
#else
inline void HandOver(const void *) {}
inline void TakeOver(const void *) {}
#endif
