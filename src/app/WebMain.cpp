// rummy in the browser: the page at the title screen. The game server is the one the page came from,
// or the address in the page's `server` query value.

#include <cstdio>
#include <memory>

#include "app/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"
#include "platform/system/NetworkReachability.h"
#include "platform/web/BrowserSettingsStorage.h"
#include "platform/web/PageAddress.h"
#include "platform/web/WebPage.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "webclient/ServerUrl.h"

int main() {
  auto server = rummy::resolveServerUrl(
      rummy::platform::pageQueryValue("server").value_or(rummy::platform::pageOrigin()), nullptr);
  if (server.ok()) {
    rummy::Constants::SERVER_URL = server.url;
  } else {
    std::fprintf(stderr, "[error] game server address: %s; playing without it\n", server.error.c_str());
    rummy::Constants::networkReachability().setOffline(true);
  }
  rummy::Preferences::open(std::make_unique<rummy::platform::SettingsStore>(
      std::make_unique<rummy::platform::BrowserSettingsStorage>()));

  // Both live as long as the page; main returns and the browser's event loop drives the frames.
  auto* engine = new rummy::platform::Engine;
  rummy::app::registerScenes(*engine);
  auto* page = new rummy::platform::WebPage(*engine);
  engine->scenes().loadScene(rummy::TitleScene::NAME);
  page->start();
  return 0;
}
