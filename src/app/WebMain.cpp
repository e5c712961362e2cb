// rummy in the browser: the page at the title screen. The game server is the one the page came from,
// or the address in the page's `server` query value; its local login and house adverts come with it.

#include <cstdio>
#include <memory>

#include "ads/AdHelper.h"
#include "app/Scenes.h"
#include "login/LoginSettings.h"
#include "login/SocialLogin.h"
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
#include "profile/TitleScene.h"
#include "table/GameManager.h"
#include "webclient/ServerUrl.h"

namespace {

// The page has no environment: every login setting is its default.
const char* noEnvironment(const char*) {
  return nullptr;
}

void useServer(const std::string& url) {
  rummy::Constants::SERVER_URL = url;
  // No folder: a login lasts as long as the page.
  auto login = rummy::login::resolveLoginSettings({}, url, {}, noEnvironment);
  if (login.ok()) rummy::login::SocialLogin::mRunSettings = login.settings;
  rummy::ads::AdHelper::mSettings.serverOrigin = rummy::login::originOf(url);
  // A private table's invitation links to the game's page on that server.
  if (auto link = rummy::online::resolveStoreLink(std::nullopt, nullptr, url); link.ok())
    rummy::table::GameManager::mStoreLink = link.url;
  rummy::ads::AdHelper::mPlayerId = [] {
    auto* signedIn = rummy::login::SocialLogin::myInstance.get();
    return signedIn && signedIn->isLoggedIn() ? signedIn->userId() : std::string();
  };
}

}  // namespace

int main() {
  auto server = rummy::resolveServerUrl(
      rummy::platform::pageQueryValue("server").value_or(rummy::platform::pageOrigin()), nullptr);
  if (server.ok()) {
    useServer(server.url);
  } else {
    std::fprintf(stderr, "[error] game server address: %s; playing without it\n", server.error.c_str());
    rummy::ads::AdHelper::mSettings.enabled = false;
    rummy::Constants::networkReachability().setOffline(true);
  }
  rummy::Preferences::open(std::make_unique<rummy::platform::SettingsStore>(
      std::make_unique<rummy::platform::BrowserSettingsStorage>()));

  // Both live as long as the page; main returns and the browser's event loop drives the frames.
  auto* engine = new rummy::platform::Engine;
  rummy::app::registerScenes(*engine);
  auto* page = new rummy::platform::WebPage(*engine);
  rummy::SaveFailureNotice::install(*engine);
  rummy::platform::UrlOpener::setSystemOpener(rummy::platform::openUrlInPage);  // advert links
  engine->scenes().loadScene(rummy::TitleScene::NAME);
  page->start();
  return 0;
}
