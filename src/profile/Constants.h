#pragma once
// Values shared by every part of the game: the game modes, the stock profiles and the network check.
// The suit and face enumerations live with the rules and are re-exported here.

#include <array>
#include <string>
#include <string_view>

#include "rules/CardSymbols.h"
#include "rules/FaceCards.h"

namespace rummy::platform {
class NetworkReachability;
}

namespace rummy {

struct Constants {
  using CardSymbols = rummy::CardSymbols;
  using FaceCards = rummy::FaceCards;

  // Game modes (`SceneValues::mGameMode`).
  static constexpr int OFFLINE = 0;
  static constexpr int MULTIPLAYER = 1;
  static constexpr int FAKE_MULTIPLAYER = 2;
  static constexpr int PRIVATE_TABLE = 3;

  static inline std::string SERVER_URL = "http://127.0.0.1:8080/api/rummy_server.php";  // resolveServerUrl

  // Display names and picture names of the six stock profiles, by profile index.
  static constexpr std::array<std::string_view, 6> PROFILE_TO_NAME_MAP{"Grace", "Emma",  "Monica",
                                                                       "John",  "Harry", "Gerald"};
  static constexpr std::array<std::string_view, 6> PROFILE_TO_AVATAR_MAP{"F06", "F07", "F08",
                                                                         "M03", "M04", "M06"};

  // True unless the platform reports the internet as not reachable.
  static bool isNetworkReachable();
  // The run's reachability check (`main` switches it off with --offline).
  static platform::NetworkReachability& networkReachability();
};

}  // namespace rummy
