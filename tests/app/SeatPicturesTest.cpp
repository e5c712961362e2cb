// The other seats' own pictures at the table, served by a local stand-in of the game server: a filled
// table's seats show the pictures of the stored profiles they took (fetched while the table waits, once
// per address), a remote user's profile brings its picture, and a picture address outside the server and
// https is never fetched.

#include <gtest/gtest.h>

#include "platform-services/LocalHttpServer.h"
#include "platform/core/Image.h"
#include "support/PngBytes.h"
#include "table/TableFixture.h"
#include "webclient/FrameLoop.h"

namespace rummy::table {
namespace {

using platform::testing::LocalHttpServer;
using rummy::testing::runFramesUntil;

class SeatPicturesTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    startTable();
    mServer = std::make_unique<LocalHttpServer>(mEngine->io());
    Constants::SERVER_URL = mServer->url("/api/rummy_server.php");
    for (const auto& [name, grey] : PICTURES) {
      const std::string png = rummy::testing::encodePng(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, grey));
      mServer->route("/" + std::string(name) + ".png", {200, png, {}, false, false});
    }
  }
  void TearDown() override {
    mServer.reset();
    TableTest::TearDown();
  }
  std::string pictureUrl(const char* name) const { return mServer->url("/" + std::string(name) + ".png"); }
  // The grey of the middle pixel of the downloaded picture the seat shows, or -1 when it shows none.
  int shownGrey(int seatID) {
    platform::Object* image = seat(seatID).mProfile->find("picture/image");
    const platform::Texture& texture = image->getComponent<platform::Image>()->sprite.texture;
    if (!texture.valid() || !(texture == seat(seatID).mPicSprite.texture)) return -1;
    const platform::TextureData* pixels = texture.data();
    // A stock picture is painted when first drawn; a downloaded one holds its pixels.
    if (!pixels || pixels->rgba.empty()) return -1;
    return pixels->rgba[(pixels->height / 2 * pixels->width + pixels->width / 2) * 4];
  }
  // The game server's answer of three stored profiles, each with its picture at the stand-in.
  std::string storedProfiles() const {
    std::string players;
    for (const auto& [name, grey] : PICTURES)
      players += std::string(players.empty() ? "" : ",") + R"({"name":")" + name + R"(","avatarUrl":")" +
                 pictureUrl(name) + R"(?width=350&height=350","score":1000,"id":"1"})";
    return R"({"Profiles":{"player":[)" + players + "]}}";
  }
  int picturesServed() const {
    int served = 0;
    for (const auto& request : mServer->requests())
      served += request.target.substr(0, request.target.find('?')).ends_with(".png") ? 1 : 0;
    return served;
  }

  static constexpr std::pair<const char*, std::uint8_t> PICTURES[] = {
      {"Meera", 40}, {"Rohan", 120}, {"Arjun", 200}};
  std::unique_ptr<LocalHttpServer> mServer;
};

TEST_F(SeatPicturesTest, AFilledTablesSeatsShowTheirProfilesPictures) {
  game().onFetchFakePlayers(storedProfiles());
  game().startFakeMultiPlayerGame();
  ASSERT_TRUE(
      runFramesUntil(*mEngine, [&] { return shownGrey(2) >= 0 && shownGrey(3) >= 0 && shownGrey(4) >= 0; }));
  for (int id = 2; id <= 4; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(seat(id).mName, PICTURES[id - 2].first);
    EXPECT_EQ(shownGrey(id), PICTURES[id - 2].second) << "the profile's own picture, not a stock one";
  }
  // Asked at the seat loader's size; the next round's seats show them without asking again.
  EXPECT_EQ(picturesServed(), 3);
  EXPECT_NE(mServer->requests().front().target.find("?width=400&height=400"), std::string::npos);
  game().startFakeMultiPlayerGame();
  mRunner->stepFrames(2);
  EXPECT_EQ(shownGrey(3), PICTURES[1].second);
  EXPECT_EQ(picturesServed(), 3);
}

TEST_F(SeatPicturesTest, PicturesFetchedWhileTheTableWaitsShowAsTheSeatsAreTaken) {
  game().onFetchFakePlayers(storedProfiles());
  ASSERT_TRUE(
      runFramesUntil(*mEngine, [&] { return game().mSeatPictures.size() == 3 && picturesServed() == 3; }));
  ASSERT_TRUE(runFramesUntil(*mEngine, [&] {
    for (const auto& [address, picture] : game().mSeatPictures)
      if (!picture.valid()) return false;
    return true;
  }));
  // No stock face shows first: the seats sit down with their own pictures.
  game().startFakeMultiPlayerGame();
  for (int id = 2; id <= 4; ++id) EXPECT_EQ(shownGrey(id), PICTURES[id - 2].second) << id;
}

TEST_F(SeatPicturesTest, ARemoteUsersProfileBringsItsPicture) {
  game().updatePlayerInfo(3, "Rohan", 4, pictureUrl("Rohan"), true);
  EXPECT_EQ(seat(3).mName, "Rohan");
  ASSERT_TRUE(runFramesUntil(*mEngine, [&] { return shownGrey(3) == PICTURES[1].second; }));
}

TEST_F(SeatPicturesTest, OnlyTheServersOwnAndHttpsPicturesAreFetched) {
  // The stand-in is no longer the game server: its plain http address is any peer's choice.
  Constants::SERVER_URL = "http://127.0.0.1:9/api/rummy_server.php";
  game().updatePlayerInfo(2, "Meera", 1, pictureUrl("Meera"), true);
  EXPECT_FALSE(runFramesUntil(
      *mEngine, [&] { return picturesServed() > 0; }, std::chrono::milliseconds(300)));
  EXPECT_EQ(seat(2).mName, "Meera");
  EXPECT_NE(seat(2).mPicSprite.texture.width(), 8) << "a stock picture stays";
}

}  // namespace
}  // namespace rummy::table
