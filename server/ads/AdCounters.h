#pragma once
// The advert service's counters, as /metrics shows them (rummy_ads_*), each kind and event a label.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "ad-protocol/AdKinds.h"

namespace rummy::ads {

class AdCounters {
 public:
  void countRequest(AdKind kind) { ++mRequests[index(kind)]; }
  void countNoFill(AdKind kind) { ++mNoFill[index(kind)]; }
  // An event once it is durable.
  void countEvent(AdKind kind, AdEvent event) { ++mEvents[index(kind)][index(event)]; }
  void countBadRequest() { ++mBadRequests; }

  // `rateLimited` and `failedEvents` are counted by the limiter and the event log.
  void append(std::string& out, std::uint64_t rateLimited, std::uint64_t failedEvents) const;

 private:
  template <class Enum>
  static std::size_t index(Enum value) {
    return static_cast<std::size_t>(value);
  }

  std::array<std::atomic<std::uint64_t>, ALL_KINDS.size()> mRequests{};
  std::array<std::atomic<std::uint64_t>, ALL_KINDS.size()> mNoFill{};
  std::array<std::array<std::atomic<std::uint64_t>, ALL_EVENTS.size()>, ALL_KINDS.size()> mEvents{};
  std::atomic<std::uint64_t> mBadRequests{0};
};

}  // namespace rummy::ads
