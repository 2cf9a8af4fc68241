#pragma once

// Who a server request is for, in the order the request runner (TClient)
// serves them: the worker's own requests first, then read-backs of bookings
// whose outcome is uncertain, then connection probes, then background
// fetches. Within one priority, requests run in the order they arrived.
enum class TRequestPriority {
  // What the worker is waiting for: a lookup, a fetch, a booking.
  Worker,
  // Reading back what a booking with an uncertain outcome did.
  ReadBack,
  // A probe of the server while the terminal is offline.
  Probe,
  // Fetches nobody waits for.
  Background
};
