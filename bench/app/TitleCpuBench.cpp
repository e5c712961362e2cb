// CPU of the game in a real window at the title screen while its video button wobbles (a rewarded video
// is offered: the button's film icon turns back and forth, a second of every two): the title is shown,
// the offer comes, and the process's CPU time is measured over the next seconds of wall time while nobody
// touches anything. Run it under a display; `title-cpu.sh` starts one with Xvfb. Goal: at most 3 % of a
// core.
//
//   title_cpu_bench [--seconds N] [--width W] [--height H]

#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "ads/AdHelper.h"
#include "platform/core/Engine.h"
#include "platform/sdl/SdlWindow.h"
#include "profile/Preferences.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "table/GameScene.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"CPU of the window at the title screen while its video button wobbles"};
  double seconds = 10;
  int width = 1280, height = 720;
  app.add_option("--seconds", seconds, "Wall seconds measured")->check(CLI::Range(1.0, 80.0));
  app.add_option("--width", width, "Window width")->check(CLI::Range(320, 7680));
  app.add_option("--height", height, "Window height")->check(CLI::Range(240, 4320));
  CLI11_PARSE(app, argc, argv);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rummy-title-cpu-" + std::to_string(::getpid()));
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
      engine.scenes().loadScene(std::string(rummy::TitleScene::NAME), rummy::SceneValues{});
      const double shown = wallSeconds() + 2;
      while (wallSeconds() < shown) window.runOnce(0.05);
      // A rewarded video is ready: the button shows and wobbles.
      rummy::ads::AdHelper::onRewardAdLaoded.raise();
      const double settle = wallSeconds() + 1;
      while (wallSeconds() < settle) window.runOnce(0.05);
      const std::uint64_t framesBefore = engine.framesDrawn();
      const std::uint64_t stepsBefore = engine.time().frameCount();
      const double paintedBefore = window.paintedPixels();
      const double cpuStart = cpuSeconds();
      const double wallStart = wallSeconds();
      while (wallSeconds() - wallStart < seconds) window.runOnce(0.05);
      const double wall = wallSeconds() - wallStart;
      const double cpu = cpuSeconds() - cpuStart;
      const auto drawn = static_cast<double>(engine.framesDrawn() - framesBefore);
      std::printf("window %dx%d, renderer %s\n", width, height, window.rendererName().c_str());
      std::printf(
          "cpu at the title with the video button wobbling: %.1f %% of a core over %.1f s (goal <= 3 %%)\n",
          100.0 * cpu / wall, wall);
      std::printf("frames stepped: %.1f/s  frames drawn: %.1f/s\n",
                  static_cast<double>(engine.time().frameCount() - stepsBefore) / wall, drawn / wall);
      if (drawn > 0)
        std::printf(
            "share of the window painted per frame drawn: %.1f %%\n",
            100.0 * (window.paintedPixels() - paintedBefore) / drawn / (static_cast<double>(width) * height));
    }
  }
  rummy::Preferences::close();
  std::filesystem::remove_all(folder);
  return code;
}
