#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

// Makes guessing passwords slow: after a few wrong credentials from one
// client address, each further refusal is answered later, the delay growing
// with every wrong guess up to a bound. The caller holds the answer back for
// that long without holding a thread (the connection is suspended). Only
// credentials that were sent and were wrong count: a request without any
// (the first step of a client that learns which login the server wants)
// never does. Right credentials from the address, or a quiet minute, end the
// burst. The number of addresses remembered is bounded.
//
// Thread-safe. Times are passed in, so the rules can be tried without waiting.
class TLoginThrottle
{
public:
  using TClock = std::chrono::steady_clock;

  static constexpr int kFreeFailures = 3;  // answered at once
  static constexpr std::chrono::milliseconds kFirstDelay{500};
  static constexpr std::chrono::milliseconds kMaxDelay{5000};
  static constexpr std::chrono::seconds kQuiet{60};  // no wrong guess for so long ends the burst
  static constexpr std::size_t kMaxAddresses = 4096;

  struct TVerdict
  {
    std::chrono::milliseconds Delay{0};  // hold the refusal back this long
    int Failures = 0;                    // wrong credentials in this burst, this one included
    bool BurstStarts = false;            // the first delayed refusal of the burst: log it once
  };

  // Wrong credentials from `address`.
  TVerdict Failed(const std::string &address, TClock::time_point now);
  // Right credentials from `address`: its burst is over.
  void Succeeded(const std::string &address);

private:
  struct TEntry
  {
    int Failures = 0;
    TClock::time_point Last;
  };

  void MakeRoom(TClock::time_point now);  // fMutex held

  std::mutex fMutex;
  std::map<std::string, TEntry> fEntries;  // guarded by fMutex
};
