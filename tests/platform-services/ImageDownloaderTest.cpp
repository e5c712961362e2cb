/*
 * Fetches pictures over real HTTP from a loopback server and checks either the decoded pixels or
 * the reason given for having none. Server, client and downloader share one io_context that
 * advances only while a test polls it, so the fixture starts a download and then drives the loop
 * until the callback delivers an outcome. A route has to be set before the download that asks for
 * it.
 */
#include "platform/net/ImageDownloader.h"

#include <gtest/gtest.h>

#include "LocalHttpServer.h"
#include "PollLoop.h"
#include "platform/net/HttpClient.h"
#include "support/PngBytes.h"

namespace rummy::platform {
namespace {

using rummy::testing::encodePng;

class ImageDownloaderTest : public ::testing::Test {
 protected:
  ImageDownload download(const std::string& path) {
    std::optional<ImageDownload> outcome;
    downloader.download(server.url(path), [&](ImageDownload result) { outcome = std::move(result); });
    EXPECT_TRUE(testing::pollUntil(io, [&] { return outcome.has_value(); })) << path;
    return outcome.value_or(ImageDownload{});
  }

  // Declared first because members are built in this order and destroyed in reverse: the server
  // and the client are constructed on this context.
  boost::asio::io_context io;
  testing::LocalHttpServer server{io};
  HttpClient http{io};
  ImageDownloader downloader{http};
};

TEST_F(ImageDownloaderTest, DecodesAPngIntoRgbaRowsFromTheTop) {
  // 3 x 2: red, green, blue / white, half-transparent grey, fully transparent black.
  const std::vector<std::uint8_t> pixels = {255, 0,   0,   255, 0,   255, 0,   255, 0, 0, 255, 255,
                                            255, 255, 255, 255, 128, 128, 128, 128, 0, 0, 0,   0};
  server.route("/avatar.png", {200, encodePng(3, 2, pixels), {{"Content-Type", "image/png"}}, false});

  ImageDownload result = download("/avatar.png");
  ASSERT_TRUE(result.image.has_value()) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.image->width, 3);
  EXPECT_EQ(result.image->height, 2);
  // Colour must come back unmultiplied by alpha: the grey pixel stays 128, where premultiplying by
  // its alpha of 128 would give about 64.
  EXPECT_EQ(result.image->rgba, pixels);
}

TEST_F(ImageDownloaderTest, NoImageComesWithAReason) {
  const std::string png = encodePng(2, 2, std::vector<std::uint8_t>(16, 200));
  server.route("/page", {200, "<html>avatar</html>", {}, false});
  // The PNG signature survives the cut, so the failure has to come from decoding rather than from
  // recognising the format.
  server.route("/torn.png", {200, png.substr(0, png.size() / 2), {}, false});
  server.route("/empty.png", {200, "", {}, false});
  server.route("/wide.png",
               {200,
                encodePng(MAX_IMAGE_SIDE + 1, 1, std::vector<std::uint8_t>((MAX_IMAGE_SIDE + 1) * 4)),
                {},
                false});
  // The last path has no route, so the server's 404 reply stands for a failed request.
  const std::pair<const char*, const char*> cases[] = {
      {"/page", "not a PNG, JPEG or GIF"}, {"/torn.png", "cannot decode"},
      {"/empty.png", "no image data"},     {"/wide.png", "4097 x 1 pixels is too large"},
      {"/gone.png", "HTTP 404"},
  };
  for (const auto& [path, reason] : cases) {
    ImageDownload result = download(path);
    EXPECT_FALSE(result.image.has_value()) << path;
    EXPECT_NE(result.error.find(reason), std::string::npos) << path << ": " << result.error;
  }
}

}  // namespace
}  // namespace rummy::platform
