#include "ads/AdRotation.h"

#include <functional>

namespace rummy::ads {

std::size_t AdRotation::next(AdKind kind, std::string_view playerId, std::size_t count) {
  const auto slot = static_cast<std::size_t>(kind);
  std::lock_guard lock(mMutex);
  if (playerId.empty()) return mShared[slot]++ % count;
  auto found = mPlayers.find(std::string(playerId));
  if (found == mPlayers.end()) {
    if (mPlayers.size() >= mMaxPlayers) mPlayers.clear();
    // Players start at different creatives, so the first advert of a session is not always the same one.
    const std::uint64_t start = std::hash<std::string_view>{}(playerId);
    Turns turns;
    turns.fill(start);
    found = mPlayers.emplace(std::string(playerId), turns).first;
  }
  return found->second[slot]++ % count;
}

}  // namespace rummy::ads
