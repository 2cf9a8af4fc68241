#include "loginthrottle.h"

#include <algorithm>

TLoginThrottle::TVerdict TLoginThrottle::Failed(const std::string &address, TClock::time_point now)
{
  std::lock_guard lock(fMutex);
  auto it = fEntries.find(address);
  if (it == fEntries.end()) {
    MakeRoom(now);
    it = fEntries.emplace(address, TEntry{}).first;
  } else if (now - it->second.Last >= kQuiet) {
    it->second.Failures = 0;
  }
  TEntry &entry = it->second;
  entry.Last = now;
  if (entry.Failures < 1000)  // the delay stopped growing long before
    ++entry.Failures;
  TVerdict verdict;
  verdict.Failures = entry.Failures;
  const int delayed = entry.Failures - kFreeFailures;  // 1 for the first delayed refusal
  if (delayed <= 0)
    return verdict;
  verdict.BurstStarts = delayed == 1;
  // kFirstDelay, twice that, four times that, ... up to kMaxDelay.
  const int doublings = std::min(delayed - 1, 16);
  verdict.Delay = std::min<std::chrono::milliseconds>(kFirstDelay * (1LL << doublings), kMaxDelay);
  return verdict;
}

void TLoginThrottle::Succeeded(const std::string &address)
{
  std::lock_guard lock(fMutex);
  fEntries.erase(address);
}

void TLoginThrottle::MakeRoom(TClock::time_point now)
{
  if (fEntries.size() < kMaxAddresses)
    return;
  for (auto it = fEntries.begin(); it != fEntries.end();)
    it = now - it->second.Last >= kQuiet ? fEntries.erase(it) : std::next(it);
  if (fEntries.size() < kMaxAddresses)
    return;
  // All recent: forget the one quiet the longest.
  const auto oldest = std::min_element(fEntries.begin(), fEntries.end(),
                                       [](const auto &a, const auto &b) { return a.second.Last < b.second.Last; });
  fEntries.erase(oldest);
}
