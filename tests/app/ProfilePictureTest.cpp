// Profile pictures: the address rules of both loaders, the round mask, and downloads that must change
// nothing (not an image, too large, undecodable, failed) next to one that works.

#include "profile/ProfilePicture.h"

#include <gtest/gtest.h>

#include "platform-services/LocalHttpServer.h"
#include "platform/core/Engine.h"
#include "support/PngBytes.h"
#include "webclient/FrameLoop.h"

namespace rummy {
namespace {

// Both loaders drop everything from the first question mark and add their own size. For the third
// address that cut also removes the space and line break at the end, so the title form keeps only
// the leading spaces.
TEST(ProfilePicture, EachLoaderReplacesTheQueryAndTheSeatLoaderTrimsFirst) {
  struct Case {
    const char* given;
    const char* title;
    const char* seat;
  } cases[] = {
      {"https://graph.test/10/picture?width=350&height=350",
       "https://graph.test/10/picture?width=122&height=122",
       "https://graph.test/10/picture?width=400&height=400"},
      {"http://h/avatars/F06.png", "http://h/avatars/F06.png?width=122&height=122",
       "http://h/avatars/F06.png?width=400&height=400"},
      {"  http://h/a.png?x=1?y=2 \n", "  http://h/a.png?width=122&height=122",
       "http://h/a.png?width=400&height=400"},
      {"", "", ""},
      {"   ", "   ?width=122&height=122", ""},
  };
  // Blank input separates the two: the seat loader trims three spaces to nothing and leaves it
  // empty, while the title loader sees text and still adds its query.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(titlePictureAddress(c.given), c.title);
    EXPECT_EQ(seatPictureAddress(c.given), c.seat);
  }
}

TEST(ProfilePicture, ThePictureIsCutToTheRoundMaskFromItsCentre) {
  // All channels are 255, so a lower alpha in the result can only come from the mask.
  platform::DecodedImage wide{40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255)};
  // The square is as wide as the picture is high, 20, so it starts at column (40 - 20) / 2 = 10.
  // Marking that column's red with 7 makes the cut visible.
  for (int y = 0; y < 20; ++y) wide.rgba[(y * 40 + 10) * 4] = 7;  // the first column of the centred square
  platform::Texture masked = maskedProfileTexture(wide);
  ASSERT_TRUE(masked.valid());
  EXPECT_EQ(masked.width(), 20);
  EXPECT_EQ(masked.height(), 20);
  auto pixel = [&](int x, int y, int channel) { return masked.data()->rgba[(y * 20 + x) * 4 + channel]; };
  // Corners lie about 13 pixels from the centre, outside the radius of 10, and must be fully
  // transparent.
  EXPECT_EQ(pixel(0, 0, 3), 0);
  EXPECT_EQ(pixel(19, 19, 3), 0);
  EXPECT_EQ(pixel(10, 10, 3), 255);
  EXPECT_GT(pixel(0, 10, 3), 240);  // the edge is soft by a pixel
  // The mark from column 10 is now in column 0, which proves the cut was centred and not taken
  // from the left.
  EXPECT_EQ(pixel(0, 10, 0), 7);
  EXPECT_FALSE(maskedProfileTexture({}).valid());
}

// Runs the download as a sequence of a scene object, as the loaders do.
class PictureDownload : public ::testing::Test {
 protected:
  // The server is built from the engine's io, so the engine must be declared first; it is then
  // also destroyed last.
  platform::Engine engine;
  platform::testing::LocalHttpServer server{engine.io()};
  struct Loader : platform::Component {};

  std::optional<platform::Sprite> download(const std::string& path) {
    // Shared with the sequence, because it may still be suspended when this function gives up
    // waiting and returns.
    auto result = std::make_shared<std::optional<platform::Sprite>>();
    auto done = std::make_shared<bool>(false);
    auto& loader = engine.createObject("Loader").addComponent<Loader>();
    // Captures nothing on purpose: parameters are kept in the coroutine's own frame, while
    // captures would be lost with the lambda.
    auto wrapper = [](platform::Engine& e, std::string url,
                      std::shared_ptr<std::optional<platform::Sprite>> into,
                      std::shared_ptr<bool> finished) -> platform::Sequence {
      co_await downloadProfilePicture(e, std::move(url), into);
      *finished = true;
    };
    loader.startSequence(wrapper(engine, server.url(path), result, done));
    EXPECT_TRUE(rummy::testing::runFramesUntil(engine, [&] { return *done; })) << path;
    return *result;
  }
};

TEST_F(PictureDownload, OnlyARealPictureOfBoundedSizeComesBack) {
  server.route(
      "/good.png",
      {200, rummy::testing::encodePng(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200)), {}, false, false});
  // A valid picture of few bytes but 4097 pixels wide, so the refusal has to come from its
  // dimensions.
  server.route(
      "/huge.png",
      {200, rummy::testing::encodePng(4097, 1, std::vector<std::uint8_t>(4097 * 4, 9)), {}, false, false});
  server.route("/text.png", {200, "<html>not a picture</html>", {}, false, false});
  // The first half keeps a correct PNG start, so it looks like a picture and fails only when it is
  // decoded.
  std::string torn = rummy::testing::encodePng(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 7));
  server.route("/torn.png", {200, torn.substr(0, torn.size() / 2), {}, false, false});
  server.route("/big.png", {200, std::string(9u * 1024u * 1024u, 'x'), {}, false, false});

  // The good picture goes first: it shows that the download works, so an empty result below means
  // a refusal.
  auto good = download("/good.png");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->texture.width(), 8);
  // No route is set for /missing.png, which makes it the failed request.
  for (const char* bad : {"/huge.png", "/text.png", "/torn.png", "/big.png", "/missing.png"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(download(bad).has_value());
  }
}

}  // namespace
}  // namespace rummy
