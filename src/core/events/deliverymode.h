#pragma once

// Where and when a subscription's handler runs. The ordinals are fixed
// (Sync 0, Async 1, MainSync 2, MainAsync 3); the bus offers Sync and
// MainAsync, the two that are used.
enum class TDeliveryMode : int {
  // In the posting thread, before posting returns.
  Sync = 0,
  // On the UI thread, queued on TUiQueue behind everything posted before;
  // the poster never waits, also when it is the UI thread itself.
  MainAsync = 3,
};
