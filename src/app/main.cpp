// rummy: the game. A window at the title screen, or headless runs in virtual time.
//
//   rummy                                   the window
//   rummy --headless --rounds 20 --seed 7   plays offline rounds with a bot and checks the table
//   rummy --headless --screenshot t.png --at 12.5 [--seed 7]   a picture of the table at that time
//   rummy --headless --screenshot t.png --at 2 --scene title    a picture of the title screen
//   rummy --round-log rounds.jsonl ...      also writes every round's commands and events
//   rummy --pause-at 40 --pause-for 60 ...  goes to the background at virtual second 40 for 60 s

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

#include "ads/AdHelper.h"
#include "app/LaunchOptions.h"
#include "app/Scenes.h"
#include "art/ArtCache.h"
#include "autoplay/HeadlessPlay.h"
#include "login/LoginSettings.h"
#include "login/SocialLogin.h"
#include "login/UserSession.h"
#include "online/OnlineSession.h"
#include "online/RoomsUrl.h"
#include "online/StoreLink.h"
#include "platform/core/Engine.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/store/ConfigDirectory.h"
#include "platform/system/NetworkReachability.h"
#include "platform/system/SdlUrlOpening.h"
#include "platform/system/UrlOpener.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/SaveFailureNotice.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "profile/TitleSceneScript.h"
#include "round/RoundLog.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/TableRound.h"
#include "webclient/ServerUrl.h"

namespace {

using rummy::app::LaunchOptions;

int gameMode(const LaunchOptions& options) {
  if (options.mode == "online") return rummy::Constants::MULTIPLAYER;
  if (options.mode == "private") return rummy::Constants::PRIVATE_TABLE;
  // The parser admits only three modes, so what remains here is "offline".
  return rummy::Constants::OFFLINE;
}

int runHeadless(const LaunchOptions& options) {
  // The parser lets --headless stand alone, because needs() only ties the other options to it; a
  // run with nothing to do is refused here.
  if (!options.rounds && !options.screenshotPath) {
    std::cerr << "error: --headless needs --rounds N or --screenshot PATH\n";
    return 2;
  }
  rummy::autoplay::HeadlessOptions headless;
  // Zero rounds stands for a screenshot run; the check above ensures that a picture was asked for
  // in that case.
  headless.rounds = options.rounds.value_or(0);
  headless.seed = options.seed;
  headless.screenshotPath = options.screenshotPath;
  headless.screenshotAt = options.screenshotAt;
  headless.screenshotTitle = options.scene == "title";
  headless.gameMode = gameMode(options);
  headless.seats = options.seats.value_or(4);
  headless.timeScale = options.timeScale;
  headless.wrongShow = options.wrongShow;
  headless.roomCode = options.roomCode;
  headless.absence.at = options.pauseAt;
  headless.absence.seconds = options.pauseFor;
  // Anything but "turn" or "draw" is "time", the default, as the parser allows no fourth word.
  headless.absence.moment = options.pauseOn == "turn"   ? rummy::autoplay::AbsenceMoment::TurnBegins
                            : options.pauseOn == "draw" ? rummy::autoplay::AbsenceMoment::CardDrawn
                                                        : rummy::autoplay::AbsenceMoment::Time;
  // Zero means unpaced, which is no usable rate to hand over, so the online session then keeps its
  // own value.
  if (options.timeScale > 0) rummy::online::OnlineSession::mTimeScale = options.timeScale;
  return rummy::autoplay::runHeadless(headless, std::cout, std::cerr);
}

int runWindow(const LaunchOptions& options, rummy::platform::RendererChoice renderer) {
  rummy::platform::Engine engine;
  rummy::app::registerScenes(engine);
  rummy::SaveFailureNotice::install(engine);
  rummy::platform::UrlOpener::setSystemOpener(rummy::platform::openUrlThroughSdl);  // advert links
  if (options.mode == "offline" && !options.seats) {
    engine.scenes().loadScene(rummy::TitleScene::NAME);
  } else {
    rummy::SceneValues table;
    table.mGameMode = gameMode(options);
    table.mTotalPlayers = table.mStartingLineup = options.seats.value_or(4);
    // Without a code a private table asks whether to create one or join a friend's.
    table.mPrivateRoomCode = options.roomCode;
    engine.scenes().loadScene(std::string(rummy::table::GameScene::NAME), table);
  }
  // The first scene is built before the window: its pictures are made while the window opens.
  rummy::platform::SdlWindowOptions windowOptions;
  windowOptions.renderer = renderer;
  windowOptions.absenceAt = options.pauseAt;
  windowOptions.absenceSeconds = options.pauseFor;
  engine.prepareTextures({static_cast<float>(windowOptions.width), static_cast<float>(windowOptions.height)});
  rummy::platform::SdlWindow window(engine, windowOptions);
  if (!window.isOpen()) return 1;
  rummy::TitleSceneScript::mQuitApplication = [&window] { window.requestQuit(); };
  int code = window.run();
  rummy::TitleSceneScript::mQuitApplication = nullptr;
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = rummy::app::parseLaunchOptions(argc, argv, std::cout, std::cerr);
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  const LaunchOptions& options = std::get<LaunchOptions>(parsed);

  auto folder = rummy::platform::resolveConfigDirectory(options.configDir);
  if (!folder) {
    std::cerr << "error: no folder for the preferences; pass --config-dir or set RUMMY_CONFIG_DIR\n";
    return 2;
  }
  auto server = rummy::resolveServerUrl(options.serverUrl);
  if (!server.ok()) {
    std::cerr << "error: game server address: " << server.error << "\n";
    return 2;
  }
  rummy::Constants::SERVER_URL = server.url;

  rummy::login::LoginFlags loginFlags{options.login, options.graphUrl, options.facebookAppId};
  auto login = rummy::login::resolveLoginSettings(loginFlags, server.url, *folder);
  if (!login.ok()) {
    std::cerr << "error: login: " << login.error << "\n";
    return 2;
  }
  rummy::login::SocialLogin::mRunSettings = login.settings;

  const char* rendererSetting = std::getenv("RUMMY_RENDERER");
  auto renderer = rummy::platform::parseRendererChoice(
      options.renderer.value_or(rendererSetting ? rendererSetting : "auto"));
  if (!renderer) {
    std::cerr << "error: RUMMY_RENDERER must be auto, gpu or software\n";
    return 2;
  }
  const char* adsSetting = std::getenv("RUMMY_ADS");
  rummy::ads::AdHelper::mSettings.enabled =
      options.ads.value_or(!(adsSetting && std::string_view(adsSetting) == "off"));
  // Bot rounds are timed by the table alone; adverts would only slow them down.
  if (options.headless && options.rounds) rummy::ads::AdHelper::mSettings.enabled = false;
  rummy::ads::AdHelper::mSettings.serverOrigin = rummy::login::originOf(server.url);
  rummy::ads::AdHelper::mPlayerId = [] {
    auto* signedIn = rummy::login::UserSession::myInstance.get();
    return signedIn && signedIn->loggedIn() ? signedIn->userId() : std::string();
  };
  std::ofstream roundLogFile;
  std::optional<rummy::round::RoundLog> roundLog;
  if (options.roundLogPath) {
    roundLogFile.open(*options.roundLogPath, std::ios::out | std::ios::trunc);
    if (!roundLogFile) {
      std::cerr << "error: --round-log: cannot write \"" << *options.roundLogPath << "\"\n";
      return 2;
    }
    roundLog.emplace(roundLogFile);
    if (options.roundLogClock)
      roundLog->mClock = [] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      };
    rummy::table::TableRound::mLog = &*roundLog;
  }
  rummy::Preferences::open(*folder);
  // Without a cache folder pictures are painted at every start.
  if (auto cache = rummy::platform::resolveCacheDirectory()) rummy::art::ArtCache::open(*cache);
  rummy::Constants::networkReachability().setOffline(options.offline);
  auto rooms = rummy::online::resolveRoomsUrl(options.roomsUrl,
                                              std::getenv(rummy::online::ROOMS_URL_ENVIRONMENT), server.url);
  if (!rooms.ok()) {
    std::cerr << "error: room service address: " << rooms.error << "\n";
    return 2;
  }
  rummy::online::OnlineSession::mRoomsUrl = rooms.url;
  auto storeLink = rummy::online::resolveStoreLink(
      options.storeLink, std::getenv(rummy::online::STORE_LINK_ENVIRONMENT), server.url);
  if (!storeLink.ok()) {
    std::cerr << "error: store link: " << storeLink.error << "\n";
    return 2;
  }
  rummy::table::GameManager::mStoreLink = storeLink.url;
  if (roundLog && options.mode != "offline") roundLog->mShared = true;
  const int code = options.headless ? runHeadless(options) : runWindow(options, *renderer);
  rummy::table::TableRound::mLog = nullptr;
  // A log that stopped taking lines (a full disk) is not the log that was asked for: the run failed.
  if (roundLogFile.is_open() && !roundLogFile.flush()) {
    std::cerr << "error: --round-log: could not write \"" << *options.roundLogPath
              << "\" to its end (is the disk full?); the log is incomplete\n";
    return code == 0 ? 1 : code;
  }
  return code;
}
