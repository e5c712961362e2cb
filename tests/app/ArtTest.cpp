// The procedural pictures and sounds: every named picture paints, the 53 card faces are all different and
// carry their suit colours, the dressing of each kind of card, and the sounds are short, audible and clean.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "art/ArtCatalogue.h"
#include "art/CardDress.h"
#include "art/CardFacePainter.h"
#include "art/CardSounds.h"
#include "rules/Deck.h"

namespace rummy::art {
namespace {

// Pixel counts by rough colour class. A pixel that fits no class counts only as opaque, so the
// classes need not add up to it.
struct ColourCounts {
  int opaque = 0, red = 0, dark = 0, blue = 0;
};

ColourCounts countColours(const PixelCanvas& c) {
  ColourCounts n;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      Rgba p = c.at(x, y);
      // Skips transparent and half-covered pixels, so soft edges do not blur the counts.
      if (p.a < 200) continue;
      ++n.opaque;
      if (p.r > 200 && p.g < 90 && p.b < 90) ++n.red;
      if (p.r < 60 && p.g < 60 && p.b < 60) ++n.dark;
      if (p.b > 120 && p.r < 80) ++n.blue;
    }
  }
  return n;
}

// Hashes the bytes in the manner of FNV-1a, xor and then multiply, so the order of pixels matters
// as well as their values. Width and height do not enter into it.
std::uint64_t fingerprint(const PixelCanvas& c) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t byte : c.pixels()) h = (h ^ byte) * 1099511628211ull;
  return h;
}

TEST(Art, EveryCataloguedPicturePaintsSomethingVisible) {
  for (const std::string& name : allPictureNames()) {
    auto recipe = findPicture(name);
    ASSERT_TRUE(recipe.has_value()) << name;
    auto picture = paintPicture(name);
    ASSERT_TRUE(picture.has_value()) << name;
    // The size a texture is made with before painting is the painted size.
    EXPECT_EQ(recipe->width, picture->width()) << name;
    EXPECT_EQ(recipe->height, picture->height()) << name;
    EXPECT_GT(picture->width(), 8) << name;
    // Counts pixels with any alpha at all. More than a fiftieth must be visible: a 100 x 100
    // picture needs over 200.
    int visible = 0;
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) visible += picture->at(x, y).a > 0;
    EXPECT_GT(visible, picture->width() * picture->height() / 50) << name;
  }
  // Near misses of real names, such as an eleven of pips or a court card numbered 14, must be
  // refused rather than painted as something close.
  for (const char* unknown :
       {"", "pips_H11", "pips_X3", "court_14_red", "suit_small_N", "avatar_Z99", "felt2"})
    EXPECT_FALSE(paintPicture(unknown).has_value()) << unknown;
}

TEST(Art, CentrePicturesOfAllCardsDifferAndCarryTheSuitColour) {
  Deck deck;
  deck.createDeck();
  std::set<std::uint64_t> faces;
  std::set<std::string> names;
  // The first 53 codes of the deck make one full pack with its printed joker.
  for (int i = 0; i < 53; ++i) {
    Card card = *Card::fromCode(deck.mDeck[i]);
    CardDress dress = dressFor(card);
    std::string centre = dress.showPips       ? dress.pipsPicture
                         : dress.showFaceCard ? dress.faceCardPicture
                                              : std::string(CardPictures::JOKER);
    // The corner suit and the centre together tell every card of a pack apart.
    names.insert(centre + "/" + dress.smallSuitPicture + "/" + dress.rankText);
    PixelCanvas face = *paintPicture(centre);
    // Court pictures are shared by the two suits of a colour, as court_12_red is for hearts and
    // diamonds. The suit picture's name is mixed in, or those cards would collide in the set.
    faces.insert(fingerprint(face) ^ (std::hash<std::string>{}(dress.smallSuitPicture) * 31));
    if (dress.showPips) {
      ColourCounts n = countColours(face);
      bool red = card.mSymbol == CardSymbols::Heart || card.mSymbol == CardSymbols::Diamond;
      // Only pip cards are measured. A red one needs more than 400 red pixels and fewer than 50
      // dark ones, a black one the reverse.
      EXPECT_GT(red ? n.red : n.dark, 400) << card.toString();
      EXPECT_LT(red ? n.dark : n.red, 50) << card.toString();
    }
  }
  EXPECT_EQ(faces.size(), 53u);
  EXPECT_EQ(names.size(), 53u);
  // Pip counts grow with the number: a ten covers clearly more ink than a two.
  EXPECT_GT(countColours(*paintPicture(CardPictures::pips(CardSymbols::Spade, 10))).dark,
            3 * countColours(*paintPicture(CardPictures::pips(CardSymbols::Spade, 2))).dark);
  // Red and black court art differ; the card back is mostly its colour.
  EXPECT_NE(fingerprint(*paintPicture(CardPictures::court(13, true))),
            fingerprint(*paintPicture(CardPictures::court(13, false))));
  ColourCounts back = countColours(*paintPicture(CardPictures::BACK_BLUE));
  EXPECT_GT(back.blue, back.opaque / 2);
}

// Each row gives a card code and what its dress must be. The codes mix spacing, as in "10,h, 1"
// and "0,0,1", so parsing has to tolerate blanks.
TEST(Art, DressingFollowsTheKindOfCard) {
  struct Case {
    const char* code;
    const char* rank;
    bool red, pips, court, joker;
    const char* centre;
  };
  const Case cases[] = {
      {"10,h, 1", "10", true, true, false, false, "pips_H10"},
      {"a,s, 0", "A", false, true, false, false, "pips_S1"},
      {"q,d, 0", "Q", true, false, true, false, "court_12_red"},
      {"k,c, 1", "K", false, false, true, false, "court_13_black"},
      {"j,s, 0", "J", false, false, true, false, "court_11_black"},
      {"0,0,1", "", false, false, false, true, ""},
  };
  for (const Case& c : cases) {
    Card card = *Card::fromCode(c.code);
    CardDress dress = dressFor(card);
    SCOPED_TRACE(c.code);
    EXPECT_EQ(dress.rankText, c.rank);
    EXPECT_EQ(dress.showPips, c.pips);
    EXPECT_EQ(dress.showFaceCard, c.court);
    EXPECT_EQ(dress.showJokerCard, c.joker);
    EXPECT_EQ(dress.showJokerIconTop, c.joker);
    EXPECT_EQ(dress.showRank, !c.joker);
    EXPECT_EQ(dress.showSmallSuit, !c.joker);
    // Pip cards are compared by pipsPicture and all others by faceCardPicture, which for the joker
    // has to be empty.
    EXPECT_EQ(c.pips ? dress.pipsPicture : dress.faceCardPicture, c.court || c.pips ? c.centre : "");
    if (!c.joker) {
      // Checked only for cards that show a rank, since the joker's rank text is hidden.
      EXPECT_EQ(dress.rankColor, c.red ? RANK_RED : RANK_BLACK);
    }
    EXPECT_TRUE(paintPicture(dress.topRightPicture).has_value());
  }
}

TEST(Art, CardSoundsAreShortAudibleAndClickFree) {
  std::set<std::size_t> lengths;
  for (const platform::AudioClip& clip : {CardSounds::deal(), CardSounds::draw(), CardSounds::drop()}) {
    ASSERT_EQ(clip.sampleRate, 44100);
    double seconds = static_cast<double>(clip.samples.size()) / clip.sampleRate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.3);
    int peak = 0;
    // A double, because the square of one 16-bit sample can reach about 2^30 and a few of them
    // would overflow an int.
    double energy = 0;
    for (std::int16_t s : clip.samples) {
      // Widened to int before abs, so that -32768 has a positive counterpart.
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      energy += static_cast<double>(s) * s;
    }
    // Loud enough to hear, yet below full scale, so no sample sits at the 16-bit limit where
    // clipping would show.
    EXPECT_GT(peak, 16000);
    EXPECT_LT(peak, 32767);
    EXPECT_GT(std::sqrt(energy / clip.samples.size()), 1000.0);
    // A clip that starts or stops far from zero is heard as a click. The end is held to a tighter
    // limit than the start, which may rise quickly.
    EXPECT_LT(std::abs(clip.samples.front()), 2000);
    EXPECT_LT(std::abs(clip.samples.back()), 200);
    lengths.insert(clip.samples.size());
  }
  // Three different lengths show that the three sounds are not one clip under three names.
  EXPECT_EQ(lengths.size(), 3u);
}

}  // namespace
}  // namespace rummy::art
