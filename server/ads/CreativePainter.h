#pragma once
// Paints the house creatives that a new inventory is seeded with: adverts for the game's own features,
// drawn from the game's art so the server ships no picture files.

#include <string_view>

#include "ads/Creative.h"
#include "art/PixelCanvas.h"

namespace rummy::ads {

// What a creative shows: a feature of the game and the picture that goes with it.
enum class CreativeTheme { PlayOnline, PlayWithFriends, FreeChips, ProfilePictures };

struct CreativeText {
  std::string_view headline;
  std::string_view line;  // one short sentence under the headline
};

class CreativePainter {
 public:
  static constexpr int REWARDED_WIDTH = 640;  // one frame
  static constexpr int REWARDED_HEIGHT = 360;

  static art::PixelCanvas paintBanner(CreativeTheme theme, CreativeText text);
  static art::PixelCanvas paintInterstitial(CreativeTheme theme, CreativeText text);
  // `frames` frames of REWARDED_WIDTH x REWARDED_HEIGHT side by side; frame k shows the motion's k-th step.
  static art::PixelCanvas paintRewardedStrip(CreativeTheme theme, CreativeText text, int frames);
};

}  // namespace rummy::ads
