#pragma once
// The room service's counters, shown at /metrics. Those bumped for every frame are striped per thread.

#include "StripedCounter.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace rummy::rooms {

struct RoomMetrics {
  std::atomic<std::int64_t> connections{0};
  std::atomic<std::uint64_t> connectionsTotal{0};
  std::atomic<std::int64_t> rooms{0};
  std::atomic<std::int64_t> usersInRooms{0};
  server::StripedCounter messagesIn;
  server::StripedCounter messagesOut;
  server::StripedCounter bytesIn;
  server::StripedCounter bytesOut;
  std::atomic<std::uint64_t> errorsSent{0};
  // Frames and connections refused, by reason.
  std::atomic<std::uint64_t> rejectedMalformed{0};
  // The request handler counts an unknown opcode here and not under rejectedMalformed as well.
  std::atomic<std::uint64_t> rejectedUnknownOpcode{0};
  std::atomic<std::uint64_t> rejectedOversize{0};
  std::atomic<std::uint64_t> rejectedText{0};
  std::atomic<std::uint64_t> rejectedVersion{0};
  std::atomic<std::uint64_t> rejectedRate{0};
  std::atomic<std::uint64_t> rejectedHandshake{0};
  std::atomic<std::uint64_t> rejectedAddressLimit{0};
  std::atomic<std::uint64_t> rejectedServerFull{0};
  std::atomic<std::uint64_t> droppedSlow{0};
  std::atomic<std::uint64_t> keepAliveExpired{0};

  void appendTo(std::string& out) const;
};

}  // namespace rummy::rooms
