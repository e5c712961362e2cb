// CPU of the game in a real window while the local user's turn ring runs: the table is dealt, the first
// turn (the local user's) begins, and the process's CPU time is measured over the next seconds of wall
// time while nobody touches anything. Run it under a display; `turn-cpu.sh` starts one with Xvfb.
//
//   turn_cpu_bench [--seconds N] [--width W] [--height H]

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "WindowCpu.h"
#include "platform/core/Engine.h"
#include "profile/SceneValues.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/Timer.h"

namespace {

bool localTurn() {
  auto* game = rummy::table::GameManager::mInstance;
  auto* local = game ? game->localPlayer() : nullptr;
  return local && local->mIsTurn && local->mTimer && local->mTimer->running();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"CPU of the window at the table during the local user's turn"};
  rummy::bench::WindowCpuOptions options;
  rummy::bench::addWindowOptions(app, options);
  CLI11_PARSE(app, argc, argv);
  return rummy::bench::measureWindowCpu(
      options, "turn-cpu",
      [](rummy::platform::Engine& engine, rummy::platform::SdlWindow& window) -> std::string {
        engine.scenes().loadScene(std::string(rummy::table::GameScene::NAME), rummy::SceneValues{});
        rummy::bench::runWindow(window, 30, localTurn);
        // Let the turn's first moves (the hand settling) end before measuring.
        rummy::bench::runWindow(window, 1.5);
        return localTurn() ? "" : "the local turn did not begin";
      },
      [&options](const rummy::bench::WindowCpuFigures& figures) {
        std::printf("window %dx%d, renderer %s, local turn %s\n", options.width, options.height,
                    figures.renderer.c_str(), localTurn() ? "still running" : "ended");
        std::printf("cpu during a turn: %.1f %% of a core over %.1f s\n", 100.0 * figures.cpuShare,
                    figures.wallSeconds);
        std::printf("frames stepped: %.1f/s  frames drawn: %.1f/s\n", figures.framesStepped,
                    figures.framesDrawn);
      });
}
