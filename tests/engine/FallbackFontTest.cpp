// Names typed in other scripts: the characters DejaVu Sans lacks come from the fallback fonts beside it
// (Droid Sans Fallback: Chinese, Japanese), drawn by the headless renderer as glyphs, not as '?'; a
// character in no font asks, once, for the fallbacks to be fetched.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Font.h"
#include "platform/core/Text.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

struct Name {
  const char* script;
  const char* text;
};

class NameInAScript : public ::testing::TestWithParam<Name> {};

// The name drawn in white, 40 units (20 pixels) high, by the headless renderer.
std::vector<std::uint8_t> drawn(const std::string& text, const std::shared_ptr<Font>& font = nullptr) {
  Engine engine;
  Object& label = engine.createObject("label");
  label.setSize({1200, 120});
  auto& t = label.addComponent<Text>();
  t.setText(text);
  t.fontSize = 40;
  t.font = font;
  HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, 960, 540);
  run.stepFrames(1);
  return run.renderPixels();
}

// Pixels lit by the text.
std::size_t lit(const std::vector<std::uint8_t>& rgba) {
  std::size_t n = 0;
  for (std::size_t p = 0; p + 3 < rgba.size(); p += 4)
    if (rgba[p] > 128) ++n;
  return n;
}

std::size_t codepoints(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) decodeUtf8(text, i);
  return n;
}

TEST_P(NameInAScript, DrawsItsOwnGlyphsNotQuestionMarks) {
  const std::string name = GetParam().text;
  auto font = Font::defaultFont();
  ASSERT_NE(font, nullptr);
  const int pixelSize = 47;  // a size no other test uses
  const TextLayout question = font->layout("?", pixelSize, 0, pixelSize, TextAlign::Left);
  const TextLayout layout = font->layout(name, pixelSize, 0, pixelSize, TextAlign::Left);
  ASSERT_EQ(layout.glyphs.size(), codepoints(name));
  std::set<std::pair<float, float>> pictures;
  for (const PlacedGlyph& glyph : layout.glyphs) {
    EXPECT_NE(glyph.atlasRegion, question.glyphs[0].atlasRegion)
        << "a character of " << name << " shows as '?'";
    pictures.insert({glyph.atlasRegion.x, glyph.atlasRegion.y});
  }
  EXPECT_GE(pictures.size(), 2u) << "every character drawn with one picture";

  // On the screen: not what as many question marks draw.
  const std::vector<std::uint8_t> picture = drawn(name);
  const std::vector<std::uint8_t> marks = drawn(std::string(codepoints(name), '?'));
  EXPECT_GT(lit(picture), 80u) << name << " draws nothing";
  EXPECT_NE(picture, marks);
}

INSTANTIATE_TEST_SUITE_P(Engine, NameInAScript,
                         ::testing::Values(Name{"Cyrillic", "Дмитрий"}, Name{"Greek", "Ελένη"},
                                           Name{"Arabic", "محمد"}, Name{"Hebrew", "דוד"},
                                           Name{"Chinese", "李小龍"}, Name{"Japanese", "さくら"},
                                           Name{"Armenian", "Արամ"}, Name{"Georgian", "ნინო"}),
                         [](const auto& info) { return std::string(info.param.script); });

TEST(FallbackFont, AFaceWithoutTheScriptDrawsItFromTheRegularFaceAndTheFallbacks) {
  Font::defaultFont();
  // A face of its own cut to nothing but Latin would do; the bold face lacks the Chinese.
  auto bold = Font::load(Font::assetDirectory() + "/DejaVuSans-Bold.ttf");
  ASSERT_NE(bold, nullptr);
  const TextLayout question = bold->layout("?", 40, 0, 40, TextAlign::Left);
  const TextLayout layout = bold->layout("李 Ω", 40, 0, 40, TextAlign::Left);
  ASSERT_EQ(layout.glyphs.size(), 2u);  // the blank draws nothing
  for (const PlacedGlyph& glyph : layout.glyphs) EXPECT_NE(glyph.atlasRegion, question.glyphs[0].atlasRegion);
  EXPECT_NE(drawn("李小龍", bold), drawn("???", bold));
}

TEST(FallbackFont, ACharacterInNoFontShowsAsAQuestionMarkAndAsksOnceForTheFallbacks) {
  auto font = Font::defaultFont();
  int asked = 0;
  Font::whenGlyphMissing([&asked] { ++asked; });
  font->layout("Abc", 40, 0, 40, TextAlign::Left);
  EXPECT_EQ(asked, 0) << "nothing was missing";
  const TextLayout question = font->layout("?", 40, 0, 40, TextAlign::Left);
  const TextLayout ethiopic = font->layout("\xE1\x88\x80", 40, 0, 40, TextAlign::Left);  // U+1200, in no font
  ASSERT_EQ(ethiopic.glyphs.size(), 1u);
  EXPECT_EQ(ethiopic.glyphs[0].atlasRegion, question.glyphs[0].atlasRegion);
  EXPECT_EQ(asked, 1);
  font->layout("\xE1\x88\x80\xE1\x88\x81", 40, 0, 40, TextAlign::Left);
  EXPECT_EQ(asked, 1) << "asked again";
  Font::whenGlyphMissing(nullptr);
}

TEST(FallbackFont, AFallbackIsAddedOnceAndTellsLayoutsMadeBeforeToBeMadeAgain) {
  Font::defaultFont();
  const std::uint64_t before = Font::fallbackGeneration();
  auto again = Font::load(Font::assetDirectory() + "/DejaVuSans.ttf");
  ASSERT_NE(again, nullptr);
  Font::addFallback(again);
  EXPECT_EQ(Font::fallbackGeneration(), before + 1);
  Font::addFallback(again);
  Font::addFallback(nullptr);
  EXPECT_EQ(Font::fallbackGeneration(), before + 1);
}

}  // namespace
