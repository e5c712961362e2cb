#pragma once
// The profiles a new server is seeded with, so a filled table is dressed out of the box. Their pictures
// are the game's stock avatars, painted and served by rummy-server under AVATAR_PATH.

#include <array>
#include <string_view>
#include <vector>

#include "store/Profile.h"

namespace rummy::api {

class StockProfiles {
 public:
  static constexpr std::string_view AVATAR_PATH = "/avatars/";
  static constexpr std::array<std::string_view, 6> AVATAR_NAMES = {"F06", "F07", "F08", "M03", "M04", "M06"};

  // Avatar addresses are stored as server paths ("/avatars/F06.png"); answers put the public base
  // address in front.
  static std::vector<store::Profile> seeds();
};

}  // namespace rummy::api
