// The hand where a fingertip is wider than a card's strip (a phone in landscape, 844 x 390 CSS px at a
// pixel ratio of 3): two rows of seven, every card showing a fingertip's width both ways; taps, drags and
// markers follow the rows. With a mouse the one row stays, whatever the window.

#include "HandFixture.h"
#include "art/CardFacePainter.h"
#include "platform/core/BoxCollider2D.h"

namespace rummy::table {
namespace {

constexpr int PHONE_WIDTH = 2532;  // 844 x 390 CSS px at pixel ratio 3
constexpr int PHONE_HEIGHT = 1170;
constexpr float PIXEL_RATIO = 3;
constexpr float FINGERTIP_CSS = 44;

struct Screen {
  const char* name;
  int width, height;
  float fingertipPixels;
  bool twoRows;
};

class HandScreenTest : public TableTest, public ::testing::WithParamInterface<Screen> {};

// Where slot i lies, in the hand container: the desktop's row, or the phone's back row then front row.
platform::Vec2 expectedSlot(int i, bool twoRows) {
  if (!twoRows) return {60.0f + 75.0f * static_cast<float>(i), 80.0f};
  if (i < 7) return {60.0f + 150.0f * static_cast<float>(i), 210.0f};
  return {60.0f + 150.0f * static_cast<float>(i - 7), 80.0f};
}

TEST_P(HandScreenTest, TheDealtAndDrawnHandLiesInTheScreensRows) {
  mScreenWidth = GetParam().width;
  mScreenHeight = GetParam().height;
  mFingertipPixels = GetParam().fingertipPixels;
  startTable();
  runUntilFirstTurn();
  mRunner->drag(game().deckTopView()->object().position().xy(), handPoint());
  mRunner->runFor(0.7);
  const std::vector<CardRef> hand = localHand();
  ASSERT_EQ(hand.size(), 14u) << "the deck's card was not taken";
  for (std::size_t i = 0; i < hand.size(); ++i) {
    const platform::Vec2 want = expectedSlot(static_cast<int>(i), GetParam().twoRows);
    EXPECT_FLOAT_EQ(hand[i]->object().localPosition().x, want.x) << "slot " << i;
    EXPECT_FLOAT_EQ(hand[i]->object().localPosition().y, want.y) << "slot " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandScreenTest,
    ::testing::Values(Screen{"desktop", 1280, 720, 0, false},
                      // A mouse in a window of a phone's size: still the desktop's row.
                      Screen{"smallMouseWindow", PHONE_WIDTH, PHONE_HEIGHT, 0, false},
                      // A touch screen where the strip (75 units, 75 px) is wider than a fingertip.
                      Screen{"largeTouchScreen", 1920, 1080, FINGERTIP_CSS, false},
                      Screen{"phoneLandscape", PHONE_WIDTH, PHONE_HEIGHT, FINGERTIP_CSS* PIXEL_RATIO, true}),
    [](const auto& info) { return std::string(info.param.name); });

class PhoneHandTest : public HandTest {
 protected:
  void SetUp() override {
    HandTest::SetUp();
    mScreenWidth = PHONE_WIDTH;
    mScreenHeight = PHONE_HEIGHT;
    mFingertipPixels = FINGERTIP_CSS * PIXEL_RATIO;
  }
  void atFirstTurnWithFourteenCards() {
    startTable();
    runUntilFirstTurn();
    drawFromDeck();
    ASSERT_EQ(localHand().size(), 14u);
  }
  // What shows of a card of the hand, in canvas units: all of a front-row card, the back row's down to
  // the front row's top edge.
  platform::Rect visibleArea(std::size_t slot) {
    const platform::Vec3 p = localHand()[slot]->object().position();
    const float frontTop = localHand()[7]->object().position().y + art::CARD_HEIGHT / 2;
    const float top = p.y + art::CARD_HEIGHT / 2;
    const float bottom = slot < 7 ? frontTop : p.y - art::CARD_HEIGHT / 2;
    return {p.x - art::CARD_WIDTH / 2, bottom, art::CARD_WIDTH, top - bottom};
  }
  float cssPixels(float units) { return units * mEngine->canvas().scale() / PIXEL_RATIO; }
  bool hits(platform::Vec2 point, const CardRef& card) {
    for (const platform::Object* o = mEngine->input().raycast(point); o; o = o->parent())
      if (o == &card->object()) return true;
    return false;
  }
};

TEST_F(PhoneHandTest, EveryCardShowsAFingertipBothWaysAndATapThereSelectsIt) {
  atFirstTurnWithFourteenCards();
  const std::vector<CardRef> hand = localHand();
  for (std::size_t slot = 0; slot < hand.size(); ++slot) {
    const CardRef& card = hand[slot];
    const platform::Rect shown = visibleArea(slot);
    EXPECT_GE(cssPixels(shown.width), FINGERTIP_CSS) << card->object().name();
    EXPECT_GE(cssPixels(shown.height), FINGERTIP_CSS) << card->object().name();
    // Every point of what shows is this card's, up to a unit from its edges.
    for (float fx : {0.0f, 0.5f, 1.0f})
      for (float fy : {0.0f, 0.5f, 1.0f}) {
        const platform::Vec2 point{shown.x + 1 + fx * (shown.width - 2),
                                   shown.y + 1 + fy * (shown.height - 2)};
        EXPECT_TRUE(hits(point, card)) << card->object().name() << " at " << point.x << "," << point.y;
      }
    mRunner->tap(shown.center());
    EXPECT_TRUE(card->mSelected) << card->object().name();
    ASSERT_EQ(game().handController().selection().size(), 1u);
    EXPECT_EQ(game().handController().selection()[0].get(), card.get());
    mRunner->tap(shown.center());
    EXPECT_FALSE(card->mSelected) << card->object().name();
  }
}

TEST_F(PhoneHandTest, ACardDraggedOntoTheBackRowTakesTheSlotUnderIt) {
  atFirstTurnWithFourteenCards();
  CardRef moved = localHand()[11];
  const platform::Vec3 target = localHand()[2]->object().position();
  mRunner->drag(grab(moved), {target.x, target.y + 40});
  mRunner->runFor(0.5);
  ASSERT_EQ(localHand().size(), 14u);
  EXPECT_EQ(localHand()[2].get(), moved.get());
  EXPECT_EQ(moved->object().siblingIndex(), 2);
  for (std::size_t i = 0; i < localHand().size(); ++i) {
    const platform::Vec2 want = expectedSlot(static_cast<int>(i), true);
    EXPECT_FLOAT_EQ(localHand()[i]->object().localPosition().x, want.x) << "slot " << i;
    EXPECT_FLOAT_EQ(localHand()[i]->object().localPosition().y, want.y) << "slot " << i;
  }
}

TEST_F(PhoneHandTest, ADropOnTheBackRowAboveTheDropZoneStaysInTheHand) {
  atFirstTurnWithFourteenCards();
  CardRef moved = localHand()[12];
  const platform::Rect back = visibleArea(4);
  const platform::Vec2 top{back.center().x, back.y + back.height - 10};
  ASSERT_FALSE(
      game().widgets().mPlayerCardsTarget->getComponent<platform::BoxCollider2D>()->containsPoint(top))
      << "the drop zone reaches the back row's top: nothing to show";
  mRunner->drag(grab(moved), top);
  mRunner->runFor(0.5);
  EXPECT_EQ(localHand().size(), 14u) << "the card was discarded";
  EXPECT_EQ(localHand()[4].get(), moved.get());
  // Above the hand it is a discard.
  mRunner->drag(grab(moved), pilePoint());
  EXPECT_EQ(localHand().size(), 13u);
}

TEST_F(PhoneHandTest, AGroupThatWrapsToTheFrontRowHasAMarkerInEachRow) {
  enterShowMode();
  groupSlots({0, 1, 2, 3});
  groupSlots({4, 5, 6, 7});  // the newest group goes first: the older one now covers slots 4 to 7
  // 4 cards of the back row; 3 more of it and 1 of the front row.
  EXPECT_EQ(markerWidths(), (std::vector<float>{590, 440, 140}));
  const float backTop = localHand()[0]->object().position().y + art::CARD_HEIGHT / 2;
  const float frontBottom = localHand()[7]->object().position().y - art::CARD_HEIGHT / 2;
  ASSERT_EQ(game().groupMarkers().size(), 3u);
  EXPECT_GT(game().groupMarkers()[0]->findChild("bar")->position().y, backTop);
  EXPECT_GT(game().groupMarkers()[1]->findChild("bar")->position().y, backTop);
  EXPECT_LT(game().groupMarkers()[2]->findChild("bar")->position().y, frontBottom);
  EXPECT_EQ(game().groupMarkers()[1]->name(), game().groupMarkers()[2]->name()) << "one group, one meld";
}

}  // namespace
}  // namespace rummy::table
