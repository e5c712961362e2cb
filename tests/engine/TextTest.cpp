#include <gtest/gtest.h>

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
  Vec2 longWord = font->measure("unbreakablewordhere", 40, 100);
  EXPECT_GT(longWord.x, 100);  // one word longer than the width overflows
  EXPECT_NEAR(longWord.y, line, 1e-3);
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
  std::string bad = "a\xC3";  // a cut two-byte sequence
  std::size_t i = 0;
  EXPECT_EQ(decodeUtf8(bad, i), 'a');
  EXPECT_EQ(decodeUtf8(bad, i), 0xFFFDu);
  EXPECT_EQ(i, bad.size());
  std::string heart = "\xE2\x99\xA5";
  i = 0;
  EXPECT_EQ(decodeUtf8(heart, i), 0x2665u);
  ASSERT_NE(Font::defaultFont(), nullptr);
  EXPECT_GT(Font::defaultFont()->measure(bad, 30).x, 0);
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
  Vec2 measured = label.preferredSize();
  EXPECT_EQ(label.text, "Joining room. Please wait...");
  EXPECT_EQ(t.text, label.text);
  EXPECT_NEAR(toast.size().x, measured.x + 50, 1e-3);
  EXPECT_NEAR(toast.size().y, measured.y + 35, 1e-3);
  t.setText("Hi");
  EXPECT_LT(toast.size().x, measured.x);
  t.mIsEnableResize = false;
  Vec2 kept = toast.size();
  t.setText("A much longer hint than before, it does not fit");
  EXPECT_EQ(toast.size(), kept);
}
