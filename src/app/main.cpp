// rummy: the game. A window at the title screen, or headless runs in virtual time.
//
//   rummy                                   the window
//   rummy --headless --rounds 20 --seed 7   plays offline rounds with a bot and checks the table
//   rummy --headless --screenshot t.png --at 12.5 [--seed 7]   a picture of the table at that time

#include <iostream>

#include "app/LaunchOptions.h"
#include "app/Scenes.h"
#include "autoplay/HeadlessPlay.h"
#include "platform/core/Engine.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/store/ConfigDirectory.h"
#include "platform/system/NetworkReachability.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "profile/TitleSceneScript.h"
#include "webclient/ServerUrl.h"

namespace {

using rummy::app::LaunchOptions;

int runHeadless(const LaunchOptions& options) {
  if (!options.rounds && !options.screenshotPath) {
    std::cerr << "error: --headless needs --rounds N or --screenshot PATH\n";
    return 2;
  }
  rummy::autoplay::HeadlessOptions headless;
  headless.rounds = options.rounds.value_or(0);
  headless.seed = options.seed;
  headless.screenshotPath = options.screenshotPath;
  headless.screenshotAt = options.screenshotAt;
  return rummy::autoplay::runHeadless(headless, std::cout, std::cerr);
}

int runWindow() {
  rummy::platform::Engine engine;
  rummy::app::registerScenes(engine);
  rummy::platform::SdlWindow window(engine);
  if (!window.isOpen()) return 1;
  rummy::TitleSceneScript::mQuitApplication = [&window] { window.requestQuit(); };
  engine.scenes().loadScene(rummy::TitleScene::NAME);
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
  rummy::Preferences::open(*folder);
  rummy::Constants::networkReachability().setOffline(options.offline);
  return options.headless ? runHeadless(options) : runWindow();
}
