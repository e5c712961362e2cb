#include "autoplay/HeadlessPlay.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "autoplay/LocalSeatBot.h"
#include "autoplay/TableInvariants.h"
#include "login/UserSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/Preferences.h"
#include "profile/SaveFailureNotice.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/ResultScreen.h"
#include "webclient/WebClient.h"

namespace rummy::autoplay {

using table::GameManager;

namespace {

// A round that has not ended after this much virtual time has stalled.
constexpr double ROUND_LIMIT_SECONDS = 4 * 3600.0;
constexpr int MAX_REPORTED_VIOLATIONS = 20;
// Real time granted to the kept login's profile before the table, and to the last uploads after it.
constexpr auto NETWORK_GRACE = std::chrono::seconds(10);

// Steps frames, a millisecond of real time apart, while `busy` holds and the grace lasts.
template <class Busy>
void stepWhile(platform::HeadlessRunner& runner, Busy busy) {
  const auto until = std::chrono::steady_clock::now() + NETWORK_GRACE;
  while (busy() && std::chrono::steady_clock::now() < until) {
    runner.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string roundLine(int round, GameManager& game) {
  std::string line = "round " + std::to_string(round) + "  winner: ";
  const round::Round* model = game.roundModel();
  table::SeatView* winner = model ? game.findPlayer(model->winner()) : nullptr;
  line += winner ? (winner->isLocal() ? "You" : winner->mName) : "none";
  line += "  points:";
  for (const table::SeatView& seat : game.mPlayers) {
    line += " " + (seat.isLocal() ? std::string("You") : seat.mName) + " " +
            std::to_string(game.roundPoints(seat.mID)) + ",";
  }
  line.pop_back();
  if (table::SeatView* local = game.localPlayer()) line += "  chips: " + std::to_string(local->mChips);
  return line;
}

}  // namespace

HeadlessResult playHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
  HeadlessResult result;
  result.rounds = options.screenshotPath ? 0 : options.rounds;
  const std::uint64_t seed =
      options.seed ? *options.seed
                   : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());

  platform::Engine engine;
  engine.scenes().registerScene(std::string(TitleScene::NAME),
                                [](platform::Engine& e) { TitleScene::build(e); });
  table::GameScene::registerWith(engine);
  GameManager::mSeed = seed;
  SaveFailureNotice::install(engine);

  platform::HeadlessRunner runner(engine, options.frameTime);
  // A kept login's user is known before the table seats it, as the title screen of the window knows it.
  const login::UserSession& user = login::UserSession::start(engine);
  stepWhile(runner, [&] { return user.profile() == login::UserSession::Profile::Loading; });
  // The user at an offline table of four, or at an online table of the chosen size.
  SceneValues table;
  table.mGameMode = options.gameMode;
  if (options.gameMode != Constants::OFFLINE) table.mTotalPlayers = table.mStartingLineup = options.seats;
  if (options.gameMode == Constants::PRIVATE_TABLE) table.mPrivateRoomCode = options.roomCode.value_or("");
  engine.scenes().loadScene(std::string(table::GameScene::NAME), table);
  LocalSeatBot bot(runner, seed ^ 0x9e3779b97f4a7c15ull);
  bot.mShows = options.localShows;
  bot.mWrongShow = options.wrongShow;
  TableInvariants invariants;

  bool resultsPending = false;
  bool stoppedPending = false;
  auto results = GameManager::mResultsDeclared.subscribe([&](GameManager*) { resultsPending = true; });
  auto stopped = GameManager::mRoundStopped.subscribe([&](GameManager*) { stoppedPending = true; });
  // What an online table tells its user: the room code is news; what the return from the background
  // shows ends that table as the user's absence asked; anything else ends the run.
  std::optional<std::string> onlineFailure;
  std::optional<std::string> endedByAbsence;
  bool returning = false;
  auto notices = GameManager::mOnlineNotice.subscribe([&](GameManager*, const std::string& text) {
    out << "notice: " << text << "\n" << std::flush;
    if (returning)
      endedByAbsence = text;
    else if (!text.starts_with(online::ROOM_CODE_LABEL))
      onlineFailure = text;
  });
  ScheduledAbsence absence(options.absence);
  // Online peers keep to the wall clock, scaled alike on every peer, so that their waits agree.
  const auto realStart = std::chrono::steady_clock::now();
  const auto step = [&] {
    runner.stepFrames(1);
    if (options.timeScale > 0) {
      const auto due = realStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(runner.wallTime() / options.timeScale));
      std::this_thread::sleep_until(due);
    }
  };

  auto report = [&](const std::vector<std::string>& broken) {
    for (const std::string& text : broken) {
      if (result.violations < MAX_REPORTED_VIOLATIONS)
        err << "violation at " << engine.time().now() << " s: " << text << "\n";
      ++result.violations;
    }
  };

  double roundStart = engine.time().now();
  // A round that ended in an information dialog: its OK, `beforeOk` seconds later, leaves for the title
  // screen; the table is cleared at once and the title screen loads a moment later.
  const auto endAtDialog = [&](const std::string& what, double beforeOk) {
    ++result.completed;
    if (!options.quiet) out << "round " << result.completed << "  " << what << "\n";
    bot.reset();
    invariants.reset();
    roundStart = engine.time().now();
    runner.runFor(beforeOk);
    if (GameManager::mInstance) GameManager::mInstance->onHideInfoDialog();
    runner.runFor(0.5);
  };
  while (true) {
    const double now = engine.time().now();
    if (options.screenshotPath) {
      if (now >= options.screenshotAt) {
        if (!runner.screenshot(*options.screenshotPath)) ++result.violations;
        break;
      }
    } else if (result.completed >= options.rounds) {
      break;
    }
    step();
    // A picture shows the failure's dialog; rounds end at it.
    if (onlineFailure && !options.screenshotPath) {
      report({"the online table ended: " + *onlineFailure});
      break;
    }
    GameManager* game = GameManager::mInstance;
    if (!game) {
      // Back on the title screen after a wrong show: sit down at the table again.
      if (engine.scenes().activeSceneName() != table::GameScene::NAME && !engine.scenes().loadPending())
        engine.scenes().loadScene(std::string(table::GameScene::NAME), table);
      bot.reset();
      invariants.reset();
      continue;
    }
    report(invariants.check(*game, engine.time().now()));
    if (resultsPending) {
      resultsPending = false;
      report(invariants.checkSettlement(*game));
      if (const round::Round* model = game->roundModel()) result.deckRefills += model->refills();
      ++result.completed;
      if (!options.quiet) out << roundLine(result.completed, *game) << "\n";
      bot.reset();
      invariants.reset();
      roundStart = engine.time().now();
      continue;
    }
    if (stoppedPending) {
      stoppedPending = false;
      report(invariants.checkWrongShow(*game));
      // Online the room is left a second after the wrong show.
      endAtDialog("wrong show by You  chips: " +
                      std::to_string(game->localPlayer() ? game->localPlayer()->mChips : 0),
                  1.5);
      continue;
    }
    if (absence.due(game, engine.time().now())) {
      out << "background at " << engine.time().now() << " s for " << options.absence.seconds << " s\n"
          << std::flush;
      runner.goToBackground();
      const double back = runner.wallTime() + options.absence.seconds;
      while (runner.wallTime() < back - 1e-9) step();
      returning = true;
      runner.returnFromBackground();
      returning = false;
      out << "foreground\n" << std::flush;
    }
    if (endedByAbsence) {
      endAtDialog("left the table: " + *std::exchange(endedByAbsence, std::nullopt), 0.5);
      continue;
    }
    if (engine.time().now() - roundStart > ROUND_LIMIT_SECONDS) {
      report({"round " + std::to_string(result.completed + 1) + " did not end"});
      break;
    }
    bot.act(*game, engine.time().now());
  }
  // A logged-in user's last settlement reaches the server before the run ends.
  if (login::UserSession::playing())
    stepWhile(runner, [] { return WebClient::myInstance && WebClient::myInstance->requestsInFlight() > 0; });
  result.virtualSeconds = engine.time().now();
  if (!options.screenshotPath)
    out << "rounds: " << result.rounds << "  completed: " << result.completed
        << "  violations: " << result.violations << "\n";
  return result;
}

int screenshotTitleScreen(const HeadlessOptions& options, std::ostream& err) {
  platform::Engine engine;
  engine.scenes().registerScene(std::string(TitleScene::NAME),
                                [](platform::Engine& e) { TitleScene::build(e); });
  platform::HeadlessRunner runner(engine, options.frameTime);
  engine.scenes().loadScene(std::string(TitleScene::NAME));
  runner.runFor(options.screenshotAt);
  if (!options.screenshotPath || !runner.screenshot(*options.screenshotPath)) {
    err << "error: the screenshot was not written\n";
    return 1;
  }
  return 0;
}

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
  if (options.screenshotPath && options.screenshotTitle) return screenshotTitleScreen(options, err);
  const HeadlessResult result = playHeadless(options, out, err);
  // A screenshot asks for no rounds: rounds that end before its time are no failure.
  const bool roundsDone = options.screenshotPath || result.completed == result.rounds;
  // Rounds whose chips never reached the disk are not a finished run (a screenshot keeps no progress).
  const bool progressKept =
      options.screenshotPath || !Preferences::isOpen() || !Preferences::store().savingFails();
  if (!progressKept) err << "error: the chips and settings of this run could not be saved\n";
  return result.violations == 0 && roundsDone && progressKept ? 0 : 1;
}

}  // namespace rummy::autoplay
