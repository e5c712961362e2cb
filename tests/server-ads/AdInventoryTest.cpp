/*
 * Checks AdInventory::check, which returns an empty string for a usable creative and a text naming
 * the reason for a refused one. The first test runs it over the painted house creatives and
 * compares their stated sizes with the PNG bytes. The second starts from two small accepted
 * creatives, spoils one property at a time and looks for the expected reason in the text.
 */
#include "ads/AdInventory.h"

#include <gtest/gtest.h>

#include <set>

#include "ads/CreativePainter.h"
#include "ads/HouseCreatives.h"
#include "api/PngEncoding.h"

namespace rummy::ads {
namespace {

Creative banner() {
  Creative creative;
  creative.id = "banner-test";
  creative.kind = AdKind::Banner;
  creative.title = "Test";
  creative.png = api::PngEncoding::encode(art::PixelCanvas(BANNER_WIDTH, BANNER_HEIGHT, {1, 2, 3, 255}));
  return creative;
}

// Starts from banner() and replaces what a rewarded creative needs. The picture is a strip of 400
// x 60, so its 4 frames are 100 x 60 each.
Creative rewarded() {
  Creative creative = banner();
  creative.id = "rewarded-test";
  creative.kind = AdKind::Rewarded;
  creative.frames = 4;
  creative.frameMilliseconds = 250;
  creative.durationSeconds = 10;
  creative.png = api::PngEncoding::encode(art::PixelCanvas(4 * 100, 60));
  return creative;
}

TEST(AdInventoryTest, TheHouseCreativesPassTheirOwnChecksWithEveryKindFilled) {
  std::set<AdKind> kinds;
  for (const Creative& creative : HouseCreatives::paint()) {
    EXPECT_EQ(AdInventory::check(creative), "") << creative.id;
    kinds.insert(creative.kind);
    const auto size = api::PngEncoding::size(creative.png);
    ASSERT_TRUE(size) << creative.id;
    // The stated width is that of one frame, while the PNG holds the frames side by side: 4 frames
    // of 100 need a strip of 400.
    EXPECT_EQ(size->width, creative.width * creative.frames) << creative.id;
    EXPECT_EQ(size->height, creative.height) << creative.id;
  }
  // The set drops duplicates, so the sizes agree only if no kind is left without a creative.
  EXPECT_EQ(kinds.size(), ALL_KINDS.size());
}

TEST(AdInventoryTest, CreativesThatWouldBreakAClientAreRefused) {
  struct Case {
    const char* what;
    Creative creative;
    const char* reason;
  };
  // Takes the creative by value, so a change stays within its own case and the next one starts
  // from an unspoilt copy.
  auto with = [](Creative creative, auto change) {
    change(creative);
    return creative;
  };
  // In the uneven strip case, 400 / 3 leaves a remainder of 1. The header cut at 20 bytes ends
  // right after the PNG width, before the height.
  const Case cases[] = {
      {"upper-case id", with(banner(), [](Creative& c) { c.id = "Banner"; }), "id"},
      {"path in id", with(banner(), [](Creative& c) { c.id = "../x"; }), "id"},
      {"long id", with(banner(), [](Creative& c) { c.id = std::string(65, 'a'); }), "id"},
      {"no title", with(banner(), [](Creative& c) { c.title = ""; }), "title"},
      {"control in title", with(banner(), [](Creative& c) { c.title = "a\nb"; }), "title"},
      {"script click", with(banner(), [](Creative& c) { c.clickUrl = "javascript:alert(1)"; }), "click_url"},
      {"not a png", with(banner(), [](Creative& c) { c.png = "GIF89a"; }), "PNG"},
      {"header cut short", with(banner(), [](Creative& c) { c.png.resize(20); }), "PNG"},
      {"torn png", with(banner(), [](Creative& c) { c.png.resize(c.png.size() / 2); }), "decode"},
      {"strip too wide to decode",
       with(rewarded(),
            [](Creative& c) { c.png = api::PngEncoding::encode(art::PixelCanvas(4 * 1100, 60)); }),
       "decode"},
      {"banner size",
       with(banner(), [](Creative& c) { c.png = api::PngEncoding::encode(art::PixelCanvas(300, 50)); }),
       "320 x 50"},
      {"interstitial size", with(banner(), [](Creative& c) { c.kind = AdKind::Interstitial; }), "1280 x 720"},
      {"frames on a banner", with(banner(), [](Creative& c) { c.frames = 2; }), "frames"},
      {"uneven strip", with(rewarded(), [](Creative& c) { c.frames = 3; }), "whole number of frames"},
      {"no frames", with(rewarded(), [](Creative& c) { c.frames = 0; }), "frames"},
      {"instant frames", with(rewarded(), [](Creative& c) { c.frameMilliseconds = 0; }), "frame_ms"},
      {"no length", with(rewarded(), [](Creative& c) { c.durationSeconds = 0; }), "duration"},
  };
  EXPECT_EQ(AdInventory::check(banner()), "");
  EXPECT_EQ(AdInventory::check(rewarded()), "");
  // A creative accepted by mistake gives an empty text, in which no reason is found, so the case
  // fails.
  for (const Case& c : cases)
    EXPECT_NE(AdInventory::check(c.creative).find(c.reason), std::string::npos)
        << c.what << ": " << AdInventory::check(c.creative);
}

}  // namespace
}  // namespace rummy::ads
