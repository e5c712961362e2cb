// The shared constants: game modes, stock profiles, and the network check that --offline switches off.

#include <gtest/gtest.h>

#include "platform/system/NetworkReachability.h"
#include "profile/Constants.h"

namespace rummy {
namespace {

TEST(Constants, ModesAndStockProfiles) {
  EXPECT_EQ(Constants::OFFLINE, 0);
  EXPECT_EQ(Constants::MULTIPLAYER, 1);
  EXPECT_EQ(Constants::FAKE_MULTIPLAYER, 2);
  EXPECT_EQ(Constants::PRIVATE_TABLE, 3);
  ASSERT_EQ(Constants::PROFILE_TO_NAME_MAP.size(), 6u);
  ASSERT_EQ(Constants::PROFILE_TO_AVATAR_MAP.size(), 6u);
  EXPECT_EQ(Constants::PROFILE_TO_NAME_MAP[0], "Grace");
  EXPECT_EQ(Constants::PROFILE_TO_NAME_MAP[5], "Gerald");
  EXPECT_EQ(Constants::PROFILE_TO_AVATAR_MAP[2], "F08");
  EXPECT_EQ(Constants::PROFILE_TO_AVATAR_MAP[3], "M03");
  EXPECT_EQ(static_cast<int>(Constants::CardSymbols::Spade), 3);
}

TEST(Constants, OfflineSwitchMakesTheNetworkUnreachable) {
  Constants::networkReachability().setOffline(true);
  EXPECT_FALSE(Constants::isNetworkReachable());
  Constants::networkReachability().setOffline(false);
  // Back on, the answer is the system's own again (the same as a fresh check).
  EXPECT_EQ(Constants::isNetworkReachable(), platform::NetworkReachability().isReachable());
}

}  // namespace
}  // namespace rummy
