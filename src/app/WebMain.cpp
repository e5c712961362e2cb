// rummy in the browser: the page at the title screen, or at the table its address asks for
// (PageOptions.h). The game server is the one the page came from, or the address in the page's `server`
// query value; its local login, house adverts (unless `ads=off`) and room service come with it.

#include <cstdio>
#include <iostream>
#include <memory>

#include "ads/AdHelper.h"
#include "app/PageOptions.h"
#include "app/Scenes.h"
#include "login/LoginSettings.h"
#include "login/SocialLogin.h"
#include "login/UserSession.h"
#include "online/OnlineSession.h"
#include "online/RoomsUrl.h"
#include "online/StoreLink.h"
#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"
#include "platform/system/NetworkReachability.h"
#include "platform/system/UrlOpener.h"
#include "platform/web/BrowserSettingsStorage.h"
#include "platform/web/PageAddress.h"
#include "platform/web/PageUrlOpening.h"
#include "platform/web/WebPage.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/SaveFailureNotice.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "round/RoundLog.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/TableRound.h"
#include "webclient/ServerUrl.h"

namespace {

// The page has no environment: every login setting is its default.
const char* noEnvironment(const char*) {
  return nullptr;
}

void useServer(const std::string& url, bool ads) {
  rummy::Constants::SERVER_URL = url;
  // No folder: a login lasts as long as the page.
  auto login = rummy::login::resolveLoginSettings({}, url, {}, noEnvironment);
  if (login.ok()) rummy::login::SocialLogin::mRunSettings = login.settings;
  // The house adverts of the page's own server, as on the desktop; their links open in a new tab.
  rummy::ads::AdHelper::mSettings.enabled = ads;
  rummy::ads::AdHelper::mSettings.serverOrigin = rummy::login::originOf(url);
  // A private table's invitation links to the game's page on that server.
  if (auto link = rummy::online::resolveStoreLink(std::nullopt, nullptr, url); link.ok())
    rummy::table::GameManager::mStoreLink = link.url;
  rummy::ads::AdHelper::mPlayerId = [] {
    auto* signedIn = rummy::login::UserSession::myInstance.get();
    return signedIn && signedIn->loggedIn() ? signedIn->userId() : std::string();
  };
  // The rooms live on the game server, as on the desktop: its host and port with /rooms.
  auto rooms = rummy::online::resolveRoomsUrl(std::nullopt, nullptr, url);
  if (rooms.ok())
    rummy::online::OnlineSession::mRoomsUrl = rooms.url;
  else
    std::fprintf(stderr, "[error] room service address: %s\n", rooms.error.c_str());
}

rummy::app::PageOptions readOptions() {
  auto read = rummy::app::readPageOptions(
      [](std::string_view name) { return rummy::platform::pageQueryValue(name); });
  for (const std::string& warning : read.warnings) std::fprintf(stderr, "[warning] %s\n", warning.c_str());
  return read.options;
}

void loadFirstScene(rummy::platform::Engine& engine, const rummy::app::PageOptions& options) {
  if (options.gameMode == rummy::Constants::OFFLINE) {
    engine.scenes().loadScene(rummy::TitleScene::NAME);
    return;
  }
  rummy::SceneValues table;
  table.mGameMode = options.gameMode;
  table.mTotalPlayers = table.mStartingLineup = options.seats.value_or(4);
  // The address starts a table at once: it joins the code it names, or creates one.
  if (options.gameMode == rummy::Constants::PRIVATE_TABLE)
    table.mPrivateRoomCode = options.roomCode.value_or("");
  engine.scenes().loadScene(std::string(rummy::table::GameScene::NAME), table);
}

}  // namespace

int main() {
  const rummy::app::PageOptions options = readOptions();
  auto server = rummy::resolveServerUrl(
      rummy::platform::pageQueryValue("server").value_or(rummy::platform::pageOrigin()), nullptr);
  if (server.ok()) {
    useServer(server.url, options.ads);
  } else {
    std::fprintf(stderr, "[error] game server address: %s; playing without it\n", server.error.c_str());
    rummy::ads::AdHelper::mSettings.enabled = false;
    rummy::Constants::networkReachability().setOffline(true);
  }
  rummy::Preferences::open(std::make_unique<rummy::platform::SettingsStore>(
      std::make_unique<rummy::platform::BrowserSettingsStorage>()));

  if (options.seed) rummy::table::GameManager::mSeed = options.seed;
  if (options.roundLog) {
    // Every line reaches the console as it is written.
    std::cout << std::unitbuf;
    auto* log = new rummy::round::RoundLog(std::cout);  // as long as the page
    log->mShared = options.gameMode != rummy::Constants::OFFLINE;
    rummy::table::TableRound::mLog = log;
  }

  // These live as long as the page; main returns and the browser's event loop drives the frames.
  auto* engine = new rummy::platform::Engine;
  rummy::app::registerScenes(*engine);
  rummy::platform::WebPageOptions pageOptions;
  pageOptions.timeScale = options.timeScale;
  auto* page = new rummy::platform::WebPage(*engine, pageOptions);
  rummy::SaveFailureNotice::install(*engine);
  rummy::platform::UrlOpener::setSystemOpener(rummy::platform::openUrlInPage);  // advert links
  // Before the first scene: a table the address opens at once shows them too (the title would make it).
  rummy::ads::AdHelper::ensureCreated(*engine);
  loadFirstScene(*engine, options);
  page->start();
  return 0;
}
