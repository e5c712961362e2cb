#pragma once
// One house advert as rummy-server describes it (GET /ads/banner | /ads/interstitial | /ads/rewarded):
//   {"id", "kind", "image_url", "width", "height", "click_url", "title",
//    rewarded only: "frames", "frame_seconds", "duration_seconds"}
// The rewarded creative is a horizontal strip of `frames` equal pictures in one PNG.

#include <optional>
#include <string>
#include <string_view>

#include "ad-protocol/AdKinds.h"

namespace rummy::ads {

struct AdCreative {
  std::string id;
  AdKind kind = AdKind::Banner;
  std::string imageUrl;
  int width = 0;
  int height = 0;
  std::string clickUrl;  // may be empty
  std::string title;
  int frames = 1;
  double frameSeconds = 0;
  double durationSeconds = 0;
};

// Bounds on what an answer may describe; anything outside is refused as a whole.
constexpr int MAX_CREATIVE_SIDE = 4096;
constexpr int MAX_FRAMES = 240;
constexpr double MAX_DURATION_SECONDS = 120;

// The creative, or nothing (and `error` says why) for an answer that is not one of `kind`.
std::optional<AdCreative> readAdCreative(std::string_view body, AdKind kind, std::string& error);

}  // namespace rummy::ads
