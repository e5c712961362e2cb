// CPU of the game in a real window while the local user's turn ring runs: the table is dealt, the first
// turn (the local user's) begins, and the process's CPU time is measured over the next seconds of wall
// time while nobody touches anything. Run it under a display; `turn-cpu.sh` starts one with Xvfb.
//
//   turn_cpu_bench [--seconds N] [--width W] [--height H]

#include <time.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/sdl/SdlWindow.h"
#include "profile/Preferences.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/Timer.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool localTurn() {
  auto* game = rummy::table::GameManager::mInstance;
  auto* local = game ? game->localPlayer() : nullptr;
  return local && local->mIsTurn && local->mTimer && local->mTimer->running();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"CPU of the window at the table during the local user's turn"};
  double seconds = 10;
  int width = 1280, height = 720;
  app.add_option("--seconds", seconds, "Wall seconds measured")->check(CLI::Range(1.0, 80.0));
  app.add_option("--width", width, "Window width")->check(CLI::Range(320, 7680));
  app.add_option("--height", height, "Window height")->check(CLI::Range(240, 4320));
  CLI11_PARSE(app, argc, argv);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rummy-turn-cpu-" + std::to_string(::getpid()));
  rummy::Preferences::open(folder);
  int code = 0;
  {
    rummy::platform::Engine engine;
    engine.scenes().registerScene(std::string(rummy::TitleScene::NAME), rummy::TitleScene::build);
    rummy::table::GameScene::registerWith(engine);
    rummy::platform::SdlWindowOptions options;
    options.width = width;
    options.height = height;
    options.audio = false;
    rummy::platform::SdlWindow window(engine, options);
    if (!window.isOpen()) {
      std::cerr << "no window (is a display set?)\n";
      code = 1;
    } else {
      engine.scenes().loadScene(std::string(rummy::table::GameScene::NAME), rummy::SceneValues{});
      const double dealBy = wallSeconds() + 30;
      while (!localTurn() && wallSeconds() < dealBy) window.runOnce(0.05);
      // Let the turn's first moves (the hand settling) end before measuring.
      const double settle = wallSeconds() + 1.5;
      while (wallSeconds() < settle) window.runOnce(0.05);
      if (!localTurn()) {
        std::cerr << "the local turn did not begin\n";
        code = 1;
      } else {
        const std::uint64_t framesBefore = engine.framesDrawn();
        const std::uint64_t stepsBefore = engine.time().frameCount();
        const double cpuStart = cpuSeconds();
        const double wallStart = wallSeconds();
        while (wallSeconds() - wallStart < seconds) window.runOnce(0.05);
        const double wall = wallSeconds() - wallStart;
        const double cpu = cpuSeconds() - cpuStart;
        std::printf("window %dx%d, renderer %s, local turn %s\n", width, height,
                    window.rendererName().c_str(), localTurn() ? "still running" : "ended");
        std::printf("cpu during a turn: %.1f %% of a core over %.1f s\n", 100.0 * cpu / wall, wall);
        std::printf("frames stepped: %.1f/s  frames drawn: %.1f/s\n",
                    static_cast<double>(engine.time().frameCount() - stepsBefore) / wall,
                    static_cast<double>(engine.framesDrawn() - framesBefore) / wall);
      }
    }
  }
  rummy::Preferences::close();
  std::filesystem::remove_all(folder);
  return code;
}
