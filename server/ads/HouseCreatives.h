#pragma once
// The creatives a new inventory starts with: adverts for the game's own features (online tables, private
// tables with friends, free chips for a video, profile pictures), painted at first start.

#include <vector>

#include "ads/Creative.h"

namespace rummy::ads {

class HouseCreatives {
 public:
  static constexpr int REWARDED_FRAMES = 6;
  static constexpr int REWARDED_FRAME_MILLISECONDS = 500;
  static constexpr int REWARDED_SECONDS = 15;

  // Painted on every call (a few hundred milliseconds): only a fresh inventory needs them.
  static std::vector<Creative> paint();
};

}  // namespace rummy::ads
