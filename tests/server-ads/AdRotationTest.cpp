/*
 * Checks the index AdRotation::next picks from a kind, a player id and the number of creatives.
 * Turns are held per player and per kind, and the index stays below the number passed in.
 */
#include "ads/AdRotation.h"

#include <gtest/gtest.h>

#include <set>

namespace rummy::ads {
namespace {

TEST(AdRotationTest, EachRequesterGoesThroughEveryCreativeInTurn) {
  AdRotation rotation;
  for (std::string player : {"", "p1", "p2"}) {
    std::vector<std::size_t> seen;
    // Six calls over 3 creatives make two full rounds, compared below as halves.
    for (int i = 0; i < 6; ++i) seen.push_back(rotation.next(AdKind::Banner, player, 3));
    EXPECT_EQ(std::set<std::size_t>(seen.begin(), seen.begin() + 3).size(), 3u) << "player " << player;
    EXPECT_EQ(std::vector<std::size_t>(seen.begin(), seen.begin() + 3),
              std::vector<std::size_t>(seen.begin() + 3, seen.end()))
        << "player " << player;
  }
  // Kinds keep their own turns: asking for banners moved no interstitial.
  EXPECT_EQ(rotation.next(AdKind::Interstitial, "", 2), 0u);
  EXPECT_EQ(rotation.next(AdKind::Interstitial, "", 2), 1u);
}

TEST(AdRotationTest, ForgottenPlayersStillGetAValidCreative) {
  AdRotation rotation(2);
  for (int i = 0; i < 50; ++i) EXPECT_LT(rotation.next(AdKind::Rewarded, "p" + std::to_string(i), 4), 4u);
  // The inventory shrinks from 4 to 1 here, leaving 0 as the only valid index.
  EXPECT_LT(rotation.next(AdKind::Rewarded, "p0", 1), 1u);
}

}  // namespace
}  // namespace rummy::ads
