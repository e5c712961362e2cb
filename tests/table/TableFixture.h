#pragma once
// A headless "GameScene4P" in virtual time with its own preferences folder, and a stacked deck: the test
// names the four hands, the open card, the cut joker and the closed deck's first cards, the rest follows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "platform/headless/HeadlessRunner.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "rules/CardNotation.h"
#include "rules/Deck.h"
#include "table/CardView.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/Timer.h"

namespace rummy::table {

// The virtual time of the first line of a round log with this "command", or -1.
inline double firstCommandTime(const std::string& logText, const std::string& name) {
  std::istringstream lines(logText);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json json = nlohmann::json::parse(line);
    if (json.value("command", "") == name) return json.at("t").get<double>();
  }
  return -1;
}

inline std::vector<rummy::Card> cardsOf(const std::string& text) {
  std::vector<rummy::Card> cards;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    std::optional<rummy::Card> card = parseCardNotation(word, rummy::Deck::DEFAULT_NUM_OF_DECK);
    if (!card) {
      ADD_FAILURE() << "bad card in test: " << word;
      continue;
    }
    cards.push_back(*card);
  }
  return cards;
}

class TableTest : public ::testing::Test {
 protected:
  static constexpr double FRAME = 1.0 / 60.0;
  // The first turn after the scene starts: 0.3 s, 52 cards 0.07 s apart, then 0.5 + 0.5 + 0.1 + 1 s.
  static constexpr double FIRST_TURN = 0.3 + 52 * 0.07 + 0.5 + 0.5 + 0.1 + 1.0;

  void SetUp() override {
    char pattern[] = "/tmp/rummy-table-XXXXXX";
    mFolder = mkdtemp(pattern);
    Preferences::open(mFolder);
    GameManager::mSeed = 12345;
    CardView::mSelectable = false;
  }

  void TearDown() override {
    mRunner.reset();
    mEngine.reset();
    Preferences::close();
    std::filesystem::remove_all(mFolder);
  }

  // Loads the table; the deal starts 0.3 s later. `stack` may reorder the deck before it.
  void startTable() {
    mEngine = std::make_unique<platform::Engine>();
    mEngine->scenes().registerScene(std::string(TitleScene::NAME),
                                    [](platform::Engine& e) { TitleScene::build(e); });
    GameScene::registerWith(*mEngine);
    mRunner = std::make_unique<platform::HeadlessRunner>(*mEngine, FRAME, mScreenWidth, mScreenHeight);
    mEngine->canvas().setFingertipPixels(mFingertipPixels);
    mEngine->scenes().loadScene(std::string(GameScene::NAME), mHanded);
    ASSERT_NE(GameManager::mInstance, nullptr);
    // The controller starts in the first frame: the seats exist and the deal is 0.3 s away.
    mRunner->stepFrames(1);
    mStart = now();
  }

  GameManager& game() { return *GameManager::mInstance; }
  SeatView& seat(int id) { return *game().findPlayer(id); }
  SeatView& local() { return *game().localPlayer(); }
  // A seat's hand as the table shows it, in the round's order.
  std::vector<CardRef> handOf(int id) { return game().handViews(id); }
  std::vector<CardRef> localHand() { return handOf(local().mID); }
  const round::SeatState& stateOf(int id) { return *game().seatState(id); }
  double now() const { return mEngine->time().now(); }

  // The deck dealt as: hands[s][i] is the i-th card of seat s + 1; then the open card, the cut joker and
  // `closed` on top of the closed deck; every other card after them.
  void stackDeck(const std::vector<std::string>& hands, const std::string& open, const std::string& joker,
                 const std::string& closed) {
    std::vector<std::vector<rummy::Card>> seats;
    for (const std::string& hand : hands) seats.push_back(cardsOf(hand));
    std::vector<rummy::Card> order;
    for (int k = 0; k < 52; ++k)
      order.push_back(seats[static_cast<std::size_t>(k % 4)][static_cast<std::size_t>(k / 4)]);
    for (const rummy::Card& c : cardsOf(open + " " + joker + " " + closed)) order.push_back(c);
    rummy::Deck fresh;
    fresh.createDeck();
    std::vector<std::string> codes;
    for (const rummy::Card& c : order) codes.push_back(c.toCode());
    for (const std::string& code : fresh.mDeck)
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    ASSERT_EQ(codes.size(), 106u) << "a card was named twice";
    const std::vector<std::string>& dealt = game().nextDeal().mDeck;
    std::vector<int> indices;
    for (const std::string& code : codes)
      indices.push_back(static_cast<int>(std::find(dealt.begin(), dealt.end(), code) - dealt.begin()));
    ASSERT_TRUE(game().orderNextDeal(indices));
  }

  void runUntilFirstTurn() {
    ASSERT_TRUE(
        mRunner->runUntil([&] { return game().gameBegun() && !game().dealing() && local().mIsTurn; }, 20));
  }

  platform::Vec2 handPoint() const { return {0, -380}; }
  platform::Vec2 pilePoint() const { return {110, 90}; }
  platform::Vec2 at(const platform::Ref<platform::Object>& object) const { return object->position().xy(); }
  // The visible left strip of a hand card.
  platform::Vec2 grab(const CardRef& card) const {
    platform::Vec3 p = card->object().position();
    return {p.x - 37.0f, p.y + 60.0f};
  }
  void drawFromDeck() {
    mRunner->drag(game().deckTopView()->object().position().xy(), handPoint());
    mRunner->runFor(0.7);
  }
  std::string hintText() {
    auto* toast = game().widgets().mHintToast->getComponent<platform::Toast>();
    return toast ? toast->text : "";
  }
  CardRef cardIn(SeatView& player, const std::string& notation) {
    rummy::Card value = cardsOf(notation).front();
    for (const CardRef& card : handOf(player.mID))
      if (card && card->mCard == value) return card;
    ADD_FAILURE() << notation << " is not in the hand of seat " << player.mID;
    return {};
  }
  // Groups cards through the table's tap and Group handlers.
  void groupCards(const std::string& notations) {
    for (const rummy::Card& value : cardsOf(notations)) {
      for (const CardRef& card : localHand())
        if (card && card->mCard == value) game().selectCard(card);
    }
    game().handController().onGroup();
  }

  double mStart = 0;
  // The window, and a fingertip's width in its pixels (0: a mouse).
  int mScreenWidth = 1280;
  int mScreenHeight = 720;
  float mFingertipPixels = 0;
  // What the title screen hands to the table: a guest at an offline table of four.
  SceneValues mHanded;
  std::filesystem::path mFolder;
  std::unique_ptr<platform::Engine> mEngine;
  std::unique_ptr<platform::HeadlessRunner> mRunner;
};

}  // namespace rummy::table
