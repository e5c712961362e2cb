// The presenter: every event the round emits in seeded rounds reaches it and changes what the table shows,
// and the results and the balance show the round's own settlement figures.

#include <array>
#include <functional>
#include <map>
#include <sstream>

#include "TableFixture.h"
#include "autoplay/LocalSeatBot.h"
#include "profile/Dialogs.h"
#include "round/RoundLog.h"
#include "rules/PlayerRules.h"
#include "table/ResultScreen.h"
#include "table/TablePresenter.h"

namespace rummy::table {
namespace {

// Plays rounds on a real table and compares what it shows with what the round reports.
// Subscriptions bring each shown event to check, which tests immediate effects at once and queues
// later ones through due; stepAndCheck polls that queue after each frame. A settlement is kept
// until the results appear, when checkResults compares rows and balance with it. Balances are
// noted before each step, because a loss is taken as soon as it is declared. The round's log gives
// an independent count of the events to hold against those shown.
constexpr const char* REFILL_HINT = "The closed deck was empty: the discard pile is shuffled into a new deck";

// The name comes from the log's own JSON, so the kinds counted here and those read back in
// emittedKinds are spelled the same.
std::string kindOf(const round::Event& event) {
  return round::RoundLog::toJson(event).at("event").get<std::string>();
}

// Both sides are tested, so a card with face and back active together does not count as face up.
bool faceUp(const CardView& card) {
  return card.object().findChild("cardFace")->activeSelf() &&
         !card.object().findChild("cardBack")->activeSelf();
}

// The path must lead to an object with a Text component; neither step is tested for null.
std::string textAt(platform::Object& row, const char* path) {
  return row.find(path)->getComponent<platform::Text>()->text;
}

class PresenterTest : public TableTest {
 protected:
  // The subscriptions and the log are set before a test calls startTable, so the deal's first
  // events are counted on both sides.
  void SetUp() override {
    TableTest::SetUp();
    // The seeded rounds are the same whichever tests ran before: every table of a run shuffles anew.
    GameManager::mTablesStarted = 0;
    mShown = TablePresenter::mShown.subscribe([this](GameManager* game, const round::Event& event) {
      // Counted before it is checked, so an event whose check fails still enters the comparison
      // with the log.
      ++mShownKinds[kindOf(event)];
      check(*game, event);
    });
    mResults = GameManager::mResultsDeclared.subscribe([this](GameManager* game) { checkResults(*game); });
    mStopped = GameManager::mRoundStopped.subscribe([this](GameManager*) { mRoundStopped = true; });
    TableRound::mLog = &mLog;
  }
  void TearDown() override {
    // The static pointer leads to a member of this fixture; left set, the next test's table would
    // write to a destroyed log.
    TableRound::mLog = nullptr;
    TableTest::TearDown();
  }

  // What showing `event` must have changed at once; what it starts for later is checked when due.
  void check(GameManager& game, const round::Event& event) {
    const round::Round& model = *game.roundModel();
    const int localId = model.localSeat();
    // Event types without a branch are still counted by the caller, just not checked further. A
    // failed ASSERT leaves only this visitor; playUntil then sees the fatal failure and stops
    // playing.
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, round::CardMoved>) {
            CardView* card = game.cardView(e.card);
            const std::string what = e.card.toString() + " to " + std::string(round::toString(e.to.zone));
            // A card back in the closed deck has no view, so this case must return before the null
            // check below.
            if (e.to.zone == round::Zone::ClosedDeck) {
              EXPECT_EQ(card, nullptr) << what << ": a refilled card leaves the table";
              return;
            }
            ASSERT_NE(card, nullptr) << what;
            EXPECT_TRUE(card->object().activeSelf()) << what;
            // Only the local hand lies in mPlayerTarget; for cards dealt to other seats being
            // active is enough.
            if (e.to.zone == round::Zone::Hand && e.to.seat == localId) {
              EXPECT_EQ(card->object().parent(), game.mPlayerTarget.get()) << what;
            }
            if (e.to.zone == round::Zone::OpenPile) {
              EXPECT_EQ(card->object().parent(), game.mDiscardArea.get()) << what;
              EXPECT_TRUE(faceUp(*card)) << what;
            }
            if (e.to.zone == round::Zone::CutJoker) {
              EXPECT_EQ(card->object().parent(), game.mJokerTarget.get()) << what;
            }
            // A show card shares the discard area with the open pile, so the side it shows is what
            // tells the two apart.
            if (e.to.zone == round::Zone::ShowCard) {
              EXPECT_EQ(card->object().parent(), game.mDiscardArea.get()) << what;
              EXPECT_FALSE(faceUp(*card)) << what << ": a show card lies face down";
            }
          } else if constexpr (std::is_same_v<T, round::TurnChanged>) {
            // After the local discard the turn shows half a second later.
            const int seat = e.seat;
            // The closure runs frames later, when the event no longer exists, so it takes the seat
            // by value.
            due(0.5, "seat " + std::to_string(seat) + " shown with the turn", [this, seat] {
              GameManager* g = GameManager::mInstance;
              // If the turn has moved on or the table is gone, there is nothing left to wait for
              // and the check counts as met.
              if (!g || !g->roundModel() || g->roundModel()->turnSeat() != seat) return true;
              const SeatView* shown = g->findPlayer(seat);
              return shown && shown->mIsTurn;
            });
          } else if constexpr (std::is_same_v<T, round::TurnTimedOut>) {
            EXPECT_TRUE(game.mSelectedCards.empty());
            EXPECT_FALSE(game.mShowBtn->activeSelf());
          } else if constexpr (std::is_same_v<T, round::HandReordered>) {
            due(0.1, "the hand laid out in the round's order", [this] {
              GameManager* g = GameManager::mInstance;
              if (!g || !g->roundModel()) return true;
              // The hand is read when the check runs, not when the event came, so a further
              // reorder in between does not fail it.
              const std::vector<CardRef> hand = g->handViews(g->roundModel()->localSeat());
              // Cards that are not in the hand container at that moment are skipped; the others
              // must have the sibling index of their place in the hand.
              for (std::size_t i = 0; i < hand.size(); ++i)
                if (hand[i]->object().parent() == g->mPlayerTarget.get() &&
                    hand[i]->object().siblingIndex() != static_cast<int>(i))
                  return false;
              return true;
            });
          } else if constexpr (std::is_same_v<T, round::HandGrouped>) {
            EXPECT_EQ(game.mGroupImgs.size(), model.seat(e.seat).groups.size()) << "one marker per group";
          } else if constexpr (std::is_same_v<T, round::DeckRefilled>) {
            EXPECT_EQ(hintText(), REFILL_HINT);
            ASSERT_TRUE(game.deckTopView());
            EXPECT_EQ(game.deckTopView()->object().parent(), game.mDeck.get());
          } else if constexpr (std::is_same_v<T, round::ShowStarted>) {
            EXPECT_TRUE(game.mShowMode);
            EXPECT_TRUE(game.mGroupBtn->activeSelf());
          } else if constexpr (std::is_same_v<T, round::SeatDeclared>) {
            if (e.seat == localId) {
              // A wrong first show ends the round at its dialog (the settlement's), with no hint.
              if (e.correct) {
                EXPECT_EQ(hintText(), e.first ? "Show Correct" : "Game draw, you lose nothing");
              } else if (!e.first) {
                EXPECT_EQ(hintText(), "Oops, Wrong Show. You lose $" + std::to_string(e.points));
              }
              // A wrong declaration costs its points at once, a correct one nothing: from 5000
              // with 80 points, 4920. mChipsBefore was noted before the step that brought the
              // declaration.
              EXPECT_EQ(local().mChips, mChipsBefore - (e.correct ? 0 : e.points)) << "the round's figure";
            } else if (e.first) {
              // When another seat declares first, the local user is either in show mode now or has
              // already declared.
              EXPECT_TRUE(game.mShowMode || model.seat(localId).declared)
                  << "the others are called to declare";
            } else {
              EXPECT_FALSE(game.findPlayer(e.seat)->mGlow->activeSelf());
            }
          } else if constexpr (std::is_same_v<T, round::SeatDropped>) {
            SeatView& seat = *game.findPlayer(e.seat);
            // Not every seat view has this texture, so it is checked only where present.
            if (seat.leftTexture) {
              EXPECT_TRUE(seat.leftTexture->activeSelf());
            }
            // Only the start of the hint is compared, because its end depends on whether the round
            // goes on or is won by this drop.
            EXPECT_NE(hintText().find(seat.mName + " declared a wrong show"), std::string::npos)
                << hintText();
          } else if constexpr (std::is_same_v<T, round::SeatHandedToComputer>) {
            EXPECT_TRUE(game.findPlayer(e.seat)->mIsAI);
          } else if constexpr (std::is_same_v<T, round::SeatHandedToUser>) {
            EXPECT_FALSE(game.findPlayer(e.seat)->mIsAI);
          } else if constexpr (std::is_same_v<T, round::RoundSettled>) {
            // Kept for checkResults, which runs seconds later and has no event of its own to read
            // the figures from.
            mSettled = e;
            // Seat 0 means that nobody ended the round with a wrong first show. A winner who never
            // declared won by default, and then no coins are expected at once.
            if (e.wrongShowSeat != 0) {
              EXPECT_TRUE(game.mInfoDialog->isShowing);
            } else if (model.seat(e.winner).declared) {
              EXPECT_TRUE(game.animated) << "the coins start at once";
            }
            due(2.5 + 4.0, "the results of the settlement", [this, e] {
              GameManager* g = GameManager::mInstance;
              // A wrong first show stops at its dialog without results, so its check is met at
              // once.
              return !g || e.wrongShowSeat != 0 || (g->mResultScreen && g->mResultScreen->isShowing);
            });
          }
        },
        event);
  }

  // The result rows and the local balance show the figures the round settled.
  void checkResults(GameManager& game) {
    // Counted before the assertions, so playRounds still ends when one of them fails.
    ++mResultsSeen;
    ASSERT_TRUE(mSettled) << "results without a settlement shown";
    const round::RoundSettled& settled = *mSettled;
    ResultScreen& screen = *game.mResultScreen;
    ASSERT_EQ(screen.mPlayerRows.size(), game.mPlayers.size());
    for (std::size_t r = 0; r < screen.mPlayerRows.size(); ++r) {
      // The rows run from the last seat to the first: with 4 players, row 0 is seat 4 and row 3 is
      // seat 1. The points are stored from index 0, so seat 3 reads points[2].
      const int seat = static_cast<int>(game.mPlayers.size() - r);
      const std::string expected =
          seat == settled.winner ? "+$" + std::to_string(settled.winnings)
                                 : "-$" + std::to_string(settled.points[static_cast<std::size_t>(seat - 1)]);
      EXPECT_EQ(textAt(*screen.mPlayerRows[r], "chipsInfo/chips"), expected) << "seat " << seat;
    }
    const int localId = local().mID;
    const std::int64_t change =
        settled.winner == localId ? settled.winnings : -settled.points[static_cast<std::size_t>(localId - 1)];
    // Measured from the balance before the round, so a loss taken at the declaration and again at
    // the settlement would show as a difference.
    EXPECT_EQ(local().mChips - mRoundChips, change);
    EXPECT_EQ(game.mRoundStartChips, mRoundChips);
  }

  void due(double seconds, std::string what, std::function<bool()> done) {
    // Three frames of slack are added, since a change can only be seen once a frame has run.
    mDue.push_back({now() + seconds + 3 * FRAME, std::move(what), std::move(done)});
  }
  void stepAndCheck() {
    mRunner->stepFrames(1);
    // The condition is asked before the deadline, so a change that arrives in the last frame
    // passes. It needs to hold just once; a late one is reported a single time and then removed.
    std::erase_if(mDue, [&](const Due& d) {
      if (d.done()) return true;
      if (now() <= d.by) return false;
      ADD_FAILURE() << "not shown in time: " << d.what;
      return true;
    });
  }
  // Plays, the local seat played by the bot, until `done` or `seconds` have passed.
  void playUntil(autoplay::LocalSeatBot& bot, const std::function<bool()>& done, double seconds) {
    const double limit = now() + seconds;
    while (!done() && now() < limit && !HasFatalFailure()) {
      // Noted before the step, because the step itself may show a declaration and take its loss.
      noteRoundStart();
      stepAndCheck();
      // The step may have ended the table, so the instance is tested again before the bot acts on
      // it.
      if (GameManager::mInstance) bot.act(game(), now());
    }
  }
  void playRounds(autoplay::LocalSeatBot& bot, int rounds) {
    // Counted from the results already seen, so a test can call this after playing part of a
    // round.
    const int until = mResultsSeen + rounds;
    // A stopped round brings no results, so it ends the wait early and the count below then fails.
    // The time limit is one hour of table time for each round.
    playUntil(
        bot, [&] { return mResultsSeen >= until || mRoundStopped; }, 3600.0 * rounds);
    EXPECT_EQ(mResultsSeen, until);
  }
  // The balance before the round, and before each declaration (a loss is taken at once).
  void noteRoundStart() {
    if (!GameManager::mInstance || !game().localPlayer()) return;
    const round::Round* model = game().roundModel();
    // Follows the balance while there is no round or the deal is running, then keeps its last
    // value through play and settlement.
    if (!model || model->phase() == round::Phase::Dealing) mRoundChips = local().mChips;
    // Follows the balance for longer, until the local seat has declared, so it includes changes
    // made earlier in the round.
    if (!model || !model->seat(model->localSeat()).declared) mChipsBefore = local().mChips;
  }
  // Every event the round emitted, by kind, from the round log.
  std::map<std::string, int> emittedKinds() const {
    std::map<std::string, int> kinds;
    std::istringstream lines(mLogText.str());
    std::string line;
    while (std::getline(lines, line)) {
      const nlohmann::json json = nlohmann::json::parse(line);
      // Log lines without an "event" key are not events and are passed over.
      if (json.contains("event")) ++kinds[json.at("event").get<std::string>()];
    }
    return kinds;
  }

  struct Due {
    // A moment on the table's clock, as now() gives it, not a duration.
    double by;
    std::string what;
    std::function<bool()> done;
  };
  std::vector<Due> mDue;
  std::ostringstream mLogText;
  // Must be declared after mLogText, the stream it writes to, because members are initialised in
  // this order.
  round::RoundLog mLog{mLogText};
  std::map<std::string, int> mShownKinds;
  // Empty until the first settlement; after that it holds the latest one and is not cleared
  // between rounds.
  std::optional<round::RoundSettled> mSettled;
  int mResultsSeen = 0;
  bool mRoundStopped = false;
  std::int64_t mRoundChips = 0;
  std::int64_t mChipsBefore = 0;
  // Declared last, so these handles are destroyed first, before the members their callbacks write
  // to.
  platform::Subscription mShown, mResults, mStopped;
};

TEST_F(PresenterTest, EveryEventOfSeededRoundsIsShown) {
  startTable();
  autoplay::LocalSeatBot bot(*mRunner, 7);
  playRounds(bot, 6);
  // Lets checks that are still waiting after the last results be met or run out before the queue
  // must be empty.
  for (int i = 0; i < 240; ++i) stepAndCheck();
  EXPECT_TRUE(mDue.empty());
  const std::map<std::string, int> emitted = emittedKinds();
  // Equal maps rule out both a lost event and one shown twice; the order of events is not
  // compared.
  EXPECT_EQ(mShownKinds, emitted) << "each event the round emitted is shown once";
  // Equality alone would also hold for a kind that never occurred. This loop comes after it
  // because operator[] adds a missing kind with a count of 0.
  for (const char* kind : {"cardMoved", "turnChanged", "handReordered", "handGrouped", "showStarted",
                           "seatDeclared", "roundSettled"})
    EXPECT_GT(mShownKinds[kind], 0) << kind << " was played";
}

TEST_F(PresenterTest, AWrongFirstShowTakesTheRoundsFullCountOnce) {
  startTable();
  autoplay::LocalSeatBot bot(*mRunner, 7);
  bot.mWrongShow = true;
  const std::int64_t chips = local().mChips;
  // The wait is for the stop, not for results, since a wrong first show brings none.
  playUntil(
      bot, [&] { return mRoundStopped; }, 600);
  ASSERT_TRUE(mRoundStopped);
  ASSERT_TRUE(mSettled);
  EXPECT_EQ(mSettled->wrongShowSeat, local().mID);
  const int points = mSettled->points[static_cast<std::size_t>(local().mID - 1)];
  EXPECT_EQ(points, PlayerRules::FULL_COUNT);
  EXPECT_EQ(local().mChips, chips - points);
  EXPECT_EQ(game().mInfoDialog->mMessage->getComponent<platform::Text>()->text,
            "You declared a wrong show, you lose $" + std::to_string(points));
  // Time enough for a second deduction or a result screen to appear if the stopped round still had
  // one pending.
  mRunner->runFor(10);
  EXPECT_EQ(local().mChips, chips - points) << "taken once";
  EXPECT_EQ(mResultsSeen, 0);
}

TEST_F(PresenterTest, ADroppedSeatLosesTheFullCountOnTheResultScreen) {
  startTable();
  autoplay::LocalSeatBot bot(*mRunner, 7);
  runUntilFirstTurn();
  // Noted by hand: noteRoundStart runs only inside playUntil, which begins here after the deal,
  // too late to set it.
  mRoundChips = local().mChips;
  game().removePlayer(3);
  EXPECT_EQ(mShownKinds["seatDropped"], 1);
  EXPECT_EQ(hintText(), "Player #3 declared a wrong show, removed from the table");
  playRounds(bot, 1);
  ASSERT_TRUE(mSettled);
  EXPECT_EQ(mSettled->points[2], PlayerRules::FULL_COUNT);
  // Row 1 is seat 3, as 4 - 1 = 3. The dropped seat shows its full count of 80 unless the
  // settlement names it the winner.
  EXPECT_EQ(textAt(*game().mResultScreen->mPlayerRows[1], "chipsInfo/chips"),
            mSettled->winner == 3 ? "+$" + std::to_string(mSettled->winnings) : "-$80");
}

TEST_F(PresenterTest, TheSeatLeftAloneWinsByDefaultTheOthersFullCounts) {
  startTable();
  runUntilFirstTurn();
  const std::int64_t chips = local().mChips;
  mRoundChips = chips;
  // The third removal leaves the local seat alone, and the round settles within that call: the
  // settlement is asserted before another frame runs.
  for (int seat : {2, 3, 4}) game().removePlayer(seat);
  EXPECT_EQ(hintText(), "Player #4 declared a wrong show, you win this game");
  ASSERT_TRUE(mSettled);
  EXPECT_EQ(mSettled->winner, local().mID);
  EXPECT_EQ(mSettled->winnings, 3 * PlayerRules::FULL_COUNT);
  const double settledAt = now();
  while (mResultsSeen == 0 && now() - settledAt < 10) stepAndCheck();
  ASSERT_EQ(mResultsSeen, 1);
  // The results come 6.5 seconds after the settlement, the same total that check allows for them.
  EXPECT_NEAR(now() - settledAt, 2.5 + 1.0 + 3.0, 3 * FRAME);
  EXPECT_EQ(local().mChips, chips + 3 * PlayerRules::FULL_COUNT);
}

TEST_F(PresenterTest, ATimedOutTurnClearsTheSelectionAndTheShowButton) {
  startTable();
  runUntilFirstTurn();
  drawFromDeck();
  CardRef card = localHand().front();
  mRunner->tap(grab(card));
  ASSERT_TRUE(card->mSelected);
  ASSERT_TRUE(game().mShowBtn->activeSelf());
  // Nobody acts while this runs, so the turn can only end by its time-out; 100 seconds is just the
  // limit of the wait.
  ASSERT_TRUE(mRunner->runUntil([&] { return mShownKinds["turnTimedOut"] > 0; }, 100));
  EXPECT_FALSE(card->mSelected);
  EXPECT_FALSE(game().mShowBtn->activeSelf());
}

TEST_F(PresenterTest, ASeatHandedToTheComputerAndBackIsShownSo) {
  startTable();
  runUntilFirstTurn();
  // roundSend applies the command to the round and returns its outcome; handing that to the
  // presenter is what shows the event.
  game().mPresenter.present(game().roundSend(round::HandToComputer{local().mID}));
  EXPECT_EQ(mShownKinds["seatHandedToComputer"], 1);
  EXPECT_TRUE(local().mIsAI);
  game().mPresenter.present(game().roundSend(round::HandToUser{local().mID}));
  EXPECT_EQ(mShownKinds["seatHandedToUser"], 1);
  EXPECT_FALSE(local().mIsAI);
}

// A refill is rare in play (the closed deck holds 51 cards after the deal); shown on a dealt table.
TEST_F(PresenterTest, ARefillShowsItsHintAndTheNewTopCard) {
  startTable();
  runUntilFirstTurn();
  // The outcome is made by hand and the round itself is not refilled. The hint and the new top
  // card are tested in check, which the subscription calls during present; the count below proves
  // that it ran.
  game().mPresenter.present(round::Outcome{round::Refusal::None, "", {round::DeckRefilled{20}}});
  EXPECT_EQ(mShownKinds["deckRefilled"], 1);
}

}  // namespace
}  // namespace rummy::table
