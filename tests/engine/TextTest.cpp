/*
 * Checks text from the font file up to a toast bubble: measuring, UTF-8 decoding, glyph atlases,
 * font loading and label sizing. Laying text out draws missing glyphs into an atlas kept per pixel
 * size, and each placed glyph names its region there. The atlas tests copy a region's alpha early
 * and compare it after more glyphs have arrived, since earlier layouts stay usable only if regions
 * never move. The default font is shared by the tests, so those that depend on an atlas's contents
 * use a size or a font of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../platform-services/TempFolder.h"

#include "platform/core/Engine.h"
#include "platform/core/Font.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"

using namespace rummy::platform;

TEST(Text, TheBundledFontMeasuresTextByItsGlyphs) {
  auto font = Font::defaultFont();
  ASSERT_NE(font, nullptr) << "DejaVu Sans is copied into the build's asset folder";
  Vec2 one = font->measure("W", 40);
  Vec2 narrow = font->measure("iiii", 40);
  Vec2 wide = font->measure("WWWW", 40);
  EXPECT_GT(one.x, 20);
  EXPECT_LT(one.x, 60);
  // The tolerance leaves room for a glyph's edges and its advance to differ a little; the width
  // must otherwise grow by one advance per letter.
  EXPECT_NEAR(wide.x, 4 * one.x, 2);
  EXPECT_LT(narrow.x, wide.x / 2);
  EXPECT_NEAR(font->measure("WWWW", 80).x, 2 * wide.x, 1);  // scales with the size
  EXPECT_EQ(font->measure("", 40), (Vec2{0, 0}));
  // Lines: '\n' breaks, trailing blanks do not widen, wrapping breaks between words.
  float line = font->lineHeight(40);
  EXPECT_NEAR(line, 40 * 1.164, 0.5);  // DejaVu's ascent, descent and gap
  EXPECT_NEAR(font->measure("ab\ncd", 40).y, 2 * line, 1e-3);
  EXPECT_NEAR(font->measure("ab   ", 40).x, font->measure("ab", 40).x, 1e-3);
  Vec2 wrapped = font->measure("one two three four", 40, 200);
  EXPECT_LE(wrapped.x, 200);
  EXPECT_GE(wrapped.y, 2 * line);
  // With no space to break at, the word stays on a single line, so the height is one line although
  // the width passes 100.
  Vec2 longWord = font->measure("unbreakablewordhere", 40, 100);
  EXPECT_GT(longWord.x, 100);  // one word longer than the width overflows
  EXPECT_NEAR(longWord.y, line, 1e-3);
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
  // C3 announces a second byte that never comes. The decoder must still move the index on, here
  // from 1 to 2, or a loop over the string would never end.
  std::string bad = "a\xC3";  // a cut two-byte sequence
  std::size_t i = 0;
  EXPECT_EQ(decodeUtf8(bad, i), 'a');
  EXPECT_EQ(decodeUtf8(bad, i), 0xFFFDu);
  EXPECT_EQ(i, bad.size());
  // The three bytes carry the bits 2, 19 and 25 (hex), giving 2000 + 640 + 25 = 2665.
  std::string heart = "\xE2\x99\xA5";
  i = 0;
  EXPECT_EQ(decodeUtf8(heart, i), 0x2665u);
  ASSERT_NE(Font::defaultFont(), nullptr);
  EXPECT_GT(Font::defaultFont()->measure(bad, 30).x, 0);
}

namespace {

// The alpha of an atlas region's pixels, row by row.
std::vector<std::uint8_t> regionAlpha(const Texture& atlas, const Rect& region) {
  // Pixels are four bytes each with alpha last. In an atlas 256 wide, the first pixel of a region
  // at (10, 2) has its alpha at (2 * 256 + 10) * 4 + 3 = 2091.
  std::vector<std::uint8_t> out;
  const auto& rgba = atlas.data()->pixels();
  for (int y = 0; y < static_cast<int>(region.height); ++y)
    for (int x = 0; x < static_cast<int>(region.width); ++x)
      out.push_back(rgba[((static_cast<std::size_t>(region.y) + y) * atlas.width() + region.x + x) * 4 + 3]);
  return out;
}

}  // namespace

TEST(Text, AnAtlasHoldsOnlyTheGlyphsLaidOutAndGrowsWithoutMovingThem) {
  auto shared = Font::defaultFont();
  ASSERT_NE(shared, nullptr);
  // Glyphs left by another test at this size would already be in the shared font's atlas and upset
  // the height and version checks below.
  const int pixelSize = 61;  // a size no other test uses
  TextLayout first = shared->layout("RUMMY", pixelSize, 0, pixelSize, TextAlign::Left);
  ASSERT_EQ(first.glyphs.size(), 5u);
  // This handle is taken once and read again after the atlas grows, so it must go on showing the
  // current height, version and pixels.
  const Texture atlas = shared->atlas(pixelSize);
  const int smallHeight = atlas.height();
  EXPECT_LE(smallHeight, 2 * pixelSize) << "one row of a few glyphs, not all of Latin-1";
  const std::uint32_t version = atlas.data()->version;
  const auto rAlpha = regionAlpha(atlas, first.glyphs[0].atlasRegion);
  // Fewer zeros than pixels means at least one pixel of the glyph has coverage.
  EXPECT_NE(std::count(rAlpha.begin(), rAlpha.end(), 0), static_cast<long>(rAlpha.size())) << "R is drawn";
  // Laying out the same letters adds nothing; new ones grow the atlas and leave R where it was.
  shared->layout("YUM", pixelSize, 0, pixelSize, TextAlign::Left);
  // Y, U and M all occur in "RUMMY", so the version stays put, and nothing tells a holder of the
  // texture that it changed.
  EXPECT_EQ(atlas.data()->version, version);
  TextLayout more =
      shared->layout("abcdefghijklmnopqrstuvwxyz0123456789", pixelSize, 0, pixelSize, TextAlign::Left);
  EXPECT_EQ(more.glyphs.size(), 36u);
  EXPECT_GT(atlas.data()->version, version);
  EXPECT_GT(atlas.height(), smallHeight);
  // The region comes from the first layout but is read from the grown atlas: same place, same
  // pixels.
  EXPECT_EQ(regionAlpha(atlas, first.glyphs[0].atlasRegion), rAlpha);
  // Characters in no font show as '?' (U+1200, Ethiopic).
  TextLayout unknown = shared->layout("\xE1\x88\x80", pixelSize, 0, pixelSize, TextAlign::Left);
  TextLayout question = shared->layout("?", pixelSize, 0, pixelSize, TextAlign::Left);
  ASSERT_EQ(unknown.glyphs.size(), 1u);
  // Sharing the region, not just looking alike, shows that the unknown character uses the glyph of
  // '?' itself.
  EXPECT_EQ(unknown.glyphs[0].atlasRegion, question.glyphs[0].atlasRegion);
}

TEST(Text, AFontIsReadWholeAndAMissingEmptyCutOrForeignFileGivesNone) {
  rummy::platform::testing::TempFolder temp;
  const std::string real = Font::assetDirectory() + "/DejaVuSans.ttf";
  std::string bytes;
  {
    std::ifstream in(real, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Makes sure the real file was read; otherwise the cut copies below would be empty and prove
  // nothing about cutting.
  ASSERT_GT(bytes.size(), 1000u);
  auto write = [&](const char* name, std::string_view content) {
    const std::string path = (temp.path() / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to the loader.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  auto copy = Font::load(write("copy.ttf", bytes));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->measure("Rummy", 40), Font::defaultFont()->measure("Rummy", 40));
  EXPECT_EQ(Font::load((temp.path() / "missing.ttf").string()), nullptr);
  EXPECT_EQ(Font::load(write("empty.ttf", "")), nullptr);
  // The cuts run from a few bytes to half the file, so a font whose beginning is intact must be
  // refused too.
  for (std::size_t keep : {std::size_t{8}, std::size_t{200}, bytes.size() / 2})
    EXPECT_EQ(Font::load(write("cut.ttf", std::string_view(bytes).substr(0, keep))), nullptr) << keep;
  EXPECT_EQ(Font::load(write("text.ttf", "not a font at all, just words")), nullptr);
}

TEST(Text, LayoutsOnSeveralThreadsAtOnceShareAnAtlasAndEveryGlyphStaysWhereItWasDrawn) {
  auto font = Font::load(Font::assetDirectory() + "/DejaVuSans.ttf");  // its own atlases
  ASSERT_NE(font, nullptr);
  const int pixelSize = 33;
  // No character appears in two of the texts, so every thread brings glyphs of its own to the one
  // atlas.
  const std::string texts[] = {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "abcdefghijklm", "nopqrstuvwxyz0123456789"};
  struct Seen {
    TextLayout layout;
    std::vector<std::vector<std::uint8_t>> glyphs;  // each glyph's coverage when it was laid out
  };
  // Sized before the threads start and never resized. Each thread writes only its own element, so
  // the vector needs no lock.
  std::vector<Seen> seen(std::size(texts));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::size(texts); ++t)
    threads.emplace_back([&, t] {
      // The first round adds a thread's glyphs and later rounds find them there. Each round
      // overwrites the last, so the final one is what gets compared.
      for (int round = 0; round < 20; ++round)
        font->layoutOnAtlas(
            texts[t], pixelSize, 0, pixelSize, TextAlign::Left,
            [&](const TextLayout& layout, const std::uint8_t* coverage, int width) {
              // Coverage has one byte per pixel, unlike the four of the finished texture, so the
              // index has no factor of 4. The bytes are copied here to be compared after the other
              // threads have added their glyphs.
              seen[t].layout = layout;
              seen[t].glyphs.clear();
              for (const PlacedGlyph& g : layout.glyphs) {
                std::vector<std::uint8_t> alpha;
                for (int y = 0; y < static_cast<int>(g.atlasRegion.height); ++y)
                  for (int x = 0; x < static_cast<int>(g.atlasRegion.width); ++x)
                    alpha.push_back(coverage[(static_cast<std::size_t>(g.atlasRegion.y) + y) * width +
                                             static_cast<std::size_t>(g.atlasRegion.x) + x]);
                seen[t].glyphs.push_back(std::move(alpha));
              }
            });
    });
  // Joining comes before any read of what the threads recorded.
  for (std::thread& t : threads) t.join();
  const Texture atlas = font->atlas(pixelSize);
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    ASSERT_EQ(seen[t].layout.glyphs.size(), texts[t].size()) << texts[t];
    for (std::size_t g = 0; g < seen[t].glyphs.size(); ++g) {
      EXPECT_NE(std::count(seen[t].glyphs[g].begin(), seen[t].glyphs[g].end(), 0),
                static_cast<long>(seen[t].glyphs[g].size()))
          << texts[t][g] << " is drawn";
      // Alpha in the finished atlas must equal the coverage seen during layout; a glyph moved or
      // overwritten by another thread would differ.
      EXPECT_EQ(regionAlpha(atlas, seen[t].layout.glyphs[g].atlasRegion), seen[t].glyphs[g]) << texts[t][g];
    }
  }
}

TEST(Text, AToastBubbleFitsItsLabelUnlessResizingIsOff) {
  Engine engine;
  Object& toast = engine.createObject("toast");
  toast.setSize({10, 10});
  auto& bubble = toast.addComponent<Image>();
  auto& label = toast.addChild("label").addComponent<Text>();
  label.fontSize = 36;
  auto& t = toast.addComponent<Toast>();
  t.mSprite = &bubble;
  t.mLabel = &label;
  t.setText("Joining room. Please wait...");
  // Measured after the text was set, as the bubble is expected to be this size plus 50 across and
  // 35 down.
  Vec2 measured = label.preferredSize();
  EXPECT_EQ(label.text, "Joining room. Please wait...");
  EXPECT_EQ(t.text, label.text);
  EXPECT_NEAR(toast.size().x, measured.x + 50, 1e-3);
  EXPECT_NEAR(toast.size().y, measured.y + 35, 1e-3);
  t.setText("Hi");
  // The bubble shrinks as well as grows: "Hi" with its margin is narrower than the first text
  // without one.
  EXPECT_LT(toast.size().x, measured.x);
  t.mIsEnableResize = false;
  Vec2 kept = toast.size();
  t.setText("A much longer hint than before, it does not fit");
  EXPECT_EQ(toast.size(), kept);
}
