#pragma once
// Which creative of a kind to serve next. A player named by id goes through the creatives in turn,
// starting at a place of their own; requests without an id share one turn. The turns of at most
// `maxPlayers` players are kept: past that they are forgotten and start again, which only changes the
// order someone sees.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ad-protocol/AdKinds.h"

namespace rummy::ads {

class AdRotation {
 public:
  explicit AdRotation(std::size_t maxPlayers = 65536) : mMaxPlayers(maxPlayers) {}

  // An index below `count` (which must be above 0).
  std::size_t next(AdKind kind, std::string_view playerId, std::size_t count);

 private:
  using Turns = std::array<std::uint64_t, ALL_KINDS.size()>;

  std::size_t mMaxPlayers;
  std::mutex mMutex;
  Turns mShared{};
  std::unordered_map<std::string, Turns> mPlayers;
};

}  // namespace rummy::ads
