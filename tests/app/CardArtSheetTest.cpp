// Every card of a pack built on scene objects with its face children, drawn by the headless renderer into
// one sheet (written as a PNG to look at), and each drawn card checked: all 53 differ, the rank and suit
// colours are right, backs and tints show only when asked.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "art/CardArt.h"
#include "art/CardFacePainter.h"
#include "platform/core/Engine.h"
#include "platform/core/Text.h"
#include "platform/headless/HeadlessRunner.h"
#include "rules/Deck.h"

namespace rummy::art {
namespace {

using platform::Object;

// Fourteen columns need four rows for 53 cards. That takes 14 x 132 = 1848 by 4 x 225 = 900 canvas
// units, which fits within 1920 x 1080.
constexpr int COLUMNS = 14;
constexpr float CELL_W = 132, CELL_H = 225, SCALE = 0.8f;

// What one card looks like on screen: pixel counts by colour class, and a hash over its pixels in
// reading order that tells cards apart even when the counts agree.
struct Cell {
  int red = 0, dark = 0, white = 0, purple = 0, blue = 0;
  std::uint64_t hash = 1469598103934665603ull;
};

// Builds all 53 cards in a grid before each test. Index i means the same card in cards, in objects
// and in centre(i), so tests can go from a card to its pixels by number.
class CardArtSheetTest : public ::testing::Test {
 protected:
  platform::Engine engine;
  // The size matters to measure, which uses 1280 as the row length and 720 for the scale.
  platform::HeadlessRunner run{engine, platform::HeadlessRunner::DEFAULT_FRAME_TIME, 1280, 720};
  std::vector<Card> cards;
  std::vector<Object*> objects;

  void SetUp() override {
    Deck deck;
    deck.createDeck();
    Object& sheet = engine.createObject("sheet");
    for (int i = 0; i < 53; ++i) {
      cards.push_back(*Card::fromCode(deck.mDeck[i]));
      Object& card = sheet.addChild(cards.back().toString());
      card.setLocalPosition(centre(i));
      card.setLocalScale(SCALE);
      CardArt::buildFace(card, cards.back());
      objects.push_back(&card);
    }
    run.stepFrames(2);
  }

  // Centre of cell i in canvas units, with the origin mid-screen and y upwards. Card 0 is at
  // (-858, 337.5); card 52, in column 10 of row 3, is at (462, -337.5).
  static platform::Vec3 centre(int i) {
    return {(static_cast<float>(i % COLUMNS) - (COLUMNS - 1) / 2.0f) * CELL_W,
            (1.5f - static_cast<float>(i / COLUMNS)) * CELL_H, 0};
  }

  // Colour statistics of the screen pixels inside card i (the 1920 x 1080 canvas on 1280 x 720 pixels).
  Cell measure(const std::vector<std::uint8_t>& pixels, int i) {
    // Two thirds of a pixel per canvas unit, the same in both directions.
    constexpr float PX = 720.0f / 1080.0f;
    platform::Vec3 c = centre(i);
    int x0 = static_cast<int>((960 + c.x - CARD_WIDTH * SCALE / 2) * PX) + 2;
    // Canvas y grows upwards and pixel rows grow downwards, hence 540 minus y. The 2 added here
    // and the 4 taken from the size below leave a two-pixel margin, which keeps edges and
    // background out of the counts.
    int y0 = static_cast<int>((540 - c.y - CARD_HEIGHT * SCALE / 2) * PX) + 2;
    int w = static_cast<int>(CARD_WIDTH * SCALE * PX) - 4, h = static_cast<int>(CARD_HEIGHT * SCALE * PX) - 4;
    Cell cell;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 1280 + x) * 4];
        int r = p[0], g = p[1], b = p[2];
        if (r > 200 && g < 90 && b < 90) ++cell.red;
        if (r < 70 && g < 70 && b < 70) ++cell.dark;
        if (r > 235 && g > 235 && b > 225) ++cell.white;
        if (r > 80 && r < 150 && g < 90 && b > 140) ++cell.purple;
        if (b > 130 && r < 70 && g < 110) ++cell.blue;
        // Only red, green and blue are hashed; alpha is left out.
        for (int k = 0; k < 3; ++k) cell.hash = (cell.hash ^ p[k]) * 1099511628211ull;
      }
    }
    return cell;
  }
};

TEST_F(CardArtSheetTest, CardsCarryTheNamedFaceChildren) {
  const char* faceChildren[] = {"letter_top_left", "letter_bottom_left", "letter_top_right",
                                "char_normal",     "face_card",          "joker_card",
                                "jokerIcon",       "jokerIconTop",       "colorTint"};
  for (Object* card : objects) {
    ASSERT_NE(card->findChild("cardFace"), nullptr);
    ASSERT_NE(card->findChild("cardBack"), nullptr);
    // A freshly built card lies face up: the back exists but is switched off, as are the tint and
    // the lower joker icon.
    EXPECT_FALSE(card->findChild("cardBack")->activeSelf());
    for (const char* name : faceChildren)
      EXPECT_NE(card->find(std::string("cardFace/") + name), nullptr) << name;
    EXPECT_FALSE(card->find("cardFace/colorTint")->activeSelf());
    EXPECT_FALSE(card->find("cardFace/jokerIcon")->activeSelf());
  }
  // Queen of hearts: red "Q", the court picture, no pips.
  Object* queen = objects[26 + 10];
  EXPECT_EQ(queen->find("cardFace/letter_top_left")->getComponent<platform::Text>()->text, "Q");
  EXPECT_TRUE(queen->find("cardFace/face_card")->activeSelf());
  EXPECT_FALSE(queen->find("cardFace/char_normal")->activeSelf());
  // The printed joker hides the rank and small suit and shows its picture and corner.
  Object* joker = objects[52];
  EXPECT_FALSE(joker->find("cardFace/letter_top_left")->activeSelf());
  EXPECT_FALSE(joker->find("cardFace/letter_bottom_left")->activeSelf());
  EXPECT_TRUE(joker->find("cardFace/joker_card")->activeSelf());
  EXPECT_TRUE(joker->find("cardFace/jokerIconTop")->activeSelf());
}

TEST_F(CardArtSheetTest, SheetShowsFiftyThreeDistinctCardsInTheirColours) {
  // The process id in the name keeps test runs side by side from overwriting each other's sheet.
  std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("rummy-card-sheet-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(run.screenshot(png.string()));
  EXPECT_GT(std::filesystem::file_size(png), 50000u);
  std::vector<std::uint8_t> pixels = run.renderPixels();
  ASSERT_EQ(pixels.size(), 1280u * 720u * 4u);

  std::set<std::uint64_t> distinct;
  for (int i = 0; i < 53; ++i) {
    SCOPED_TRACE(cards[i].toString());
    Cell cell = measure(pixels, i);
    distinct.insert(cell.hash);
    EXPECT_GT(cell.white, 2000);  // a white card face
    // The joker has no suit colour, so it is checked for purple and then skips the red and dark
    // limits.
    if (i == 52) {
      EXPECT_GT(cell.purple, 30);  // the jester
      continue;
    }
    bool red = cards[i].mSymbol == CardSymbols::Heart || cards[i].mSymbol == CardSymbols::Diamond;
    // Court cards must show enough of their own colour, but the limit on the other colour is for
    // the rest only. A red seven needs over 150 red pixels and under 40 dark ones; a red king
    // needs just the first.
    bool court = cards[i].mFaceValue >= 11;
    if (red) {
      EXPECT_GT(cell.red, 150);
      if (!court) {
        EXPECT_LT(cell.dark, 40);
      }
    } else {
      EXPECT_GT(cell.dark, 150);
      if (!court) {
        EXPECT_LT(cell.red, 40);
      }
    }
  }
  EXPECT_EQ(distinct.size(), 53u);
}

TEST_F(CardArtSheetTest, BackAndTintShowWhenSwitchedOn) {
  Object* card = objects[5];
  // Taken before anything is switched, because the limits below are relative to this same card.
  Cell before = measure(run.renderPixels(), 5);
  card->findChild("cardBack")->setActive(true);
  card->findChild("cardFace")->setActive(false);
  // Switching children changes the scene only, so a frame is stepped before the pixels are read
  // again.
  run.stepFrames(1);
  Cell back = measure(run.renderPixels(), 5);
  EXPECT_GT(back.blue, 4000);
  EXPECT_LT(back.dark, before.dark / 4);

  // Back to face up before the tint goes on. The tint is a child of cardFace and would stay hidden
  // while its parent is off.
  card->findChild("cardBack")->setActive(false);
  card->findChild("cardFace")->setActive(true);
  card->find("cardFace/colorTint")->setActive(true);
  run.stepFrames(1);
  Cell tinted = measure(run.renderPixels(), 5);
  EXPECT_LT(tinted.white, before.white / 2);  // the face turns blue-ish under the tint
  EXPECT_NE(tinted.hash, before.hash);

  // Re-dressing turns the same object into another card.
  CardArt::dress(*card, *Card::fromCode("k,h, 1"));
  // The children are looked up again on the same object, and no frame is needed because their
  // state is read directly rather than from pixels.
  EXPECT_EQ(card->find("cardFace/letter_top_left")->getComponent<platform::Text>()->text, "K");
  EXPECT_TRUE(card->find("cardFace/face_card")->activeSelf());
  EXPECT_FALSE(card->find("cardFace/char_normal")->activeSelf());
}

}  // namespace
}  // namespace rummy::art
