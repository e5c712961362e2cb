#pragma once
// What one scene hands to the next when it loads it: the chosen game on the way to the table. Who the user
// is, its balance and its picture are no scene's: the store keeps a guest's, the `UserSession` a logged-in
// user's.

#include <any>
#include <optional>
#include <string>

#include "platform/core/SceneManager.h"
#include "profile/Constants.h"

namespace rummy {

struct SceneValues {
  int mGameMode = Constants::OFFLINE;
  int mTotalPlayers = 4;    // seats taking part in the current round
  int mStartingLineup = 4;  // seats at the start of a round
  bool mIsGuest = true;     // the user chose guest play
  // A private table started from the command line: the code to join, or empty to create a table at once.
  // Unset, the table asks (create or join); the table clears it once used, so a later private table asks.
  std::optional<std::string> mPrivateRoomCode;

  // The values handed to the scene loaded last; the defaults when it was given none.
  static SceneValues handed(const platform::SceneManager& scenes) {
    const auto* values = std::any_cast<SceneValues>(&scenes.handed());
    return values ? *values : SceneValues{};
  }
};

}  // namespace rummy
