#pragma once
// One house advert of the inventory, as served: its picture and what the client needs to show it.

#include <string>

#include "ad-protocol/AdKinds.h"

namespace rummy::ads {

// The sizes the game lays its adverts out for.
constexpr int BANNER_WIDTH = 320;
constexpr int BANNER_HEIGHT = 50;
constexpr int INTERSTITIAL_WIDTH = 1280;
constexpr int INTERSTITIAL_HEIGHT = 720;

struct Creative {
  std::string id;  // 1 to 64 lower-case letters, digits and '-'; also the picture's file name
  AdKind kind = AdKind::Banner;
  std::string title;
  std::string clickUrl;  // absolute http(s) address, or empty when a tap leads nowhere
  std::string png;       // a rewarded creative's frames stand side by side in the one picture
  int width = 0;         // of one frame
  int height = 0;
  int frames = 1;
  int frameMilliseconds = 0;  // rewarded only: how long each frame shows; the frames loop
  int durationSeconds = 0;    // rewarded only: the advert's length
};

}  // namespace rummy::ads
