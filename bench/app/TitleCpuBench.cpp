// CPU of the game in a real window at the title screen while its video button wobbles (a rewarded video
// is offered: the button's film icon turns back and forth, a second of every two): the title is shown,
// the offer comes, and the process's CPU time is measured over the next seconds of wall time while nobody
// touches anything. Run it under a display; `title-cpu.sh` starts one with Xvfb. Goal: at most 3 % of a
// core.
//
//   title_cpu_bench [--seconds N] [--width W] [--height H]

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "WindowCpu.h"
#include "ads/AdHelper.h"
#include "platform/core/Engine.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"

int main(int argc, char** argv) {
  CLI::App app{"CPU of the window at the title screen while its video button wobbles"};
  rummy::bench::WindowCpuOptions options;
  rummy::bench::addWindowOptions(app, options);
  CLI11_PARSE(app, argc, argv);
  return rummy::bench::measureWindowCpu(
      options, "title-cpu",
      [](rummy::platform::Engine& engine, rummy::platform::SdlWindow& window) -> std::string {
        engine.scenes().loadScene(std::string(rummy::TitleScene::NAME), rummy::SceneValues{});
        rummy::bench::runWindow(window, 2);
        // A rewarded video is ready: the button shows and wobbles.
        rummy::ads::AdHelper::onRewardAdLaoded.raise();
        rummy::bench::runWindow(window, 1);
        return "";
      },
      [&options](const rummy::bench::WindowCpuFigures& figures) {
        std::printf("window %dx%d, renderer %s\n", options.width, options.height, figures.renderer.c_str());
        std::printf(
            "cpu at the title with the video button wobbling: %.1f %% of a core over %.1f s (goal <= 3 %%)\n",
            100.0 * figures.cpuShare, figures.wallSeconds);
        std::printf("frames stepped: %.1f/s  frames drawn: %.1f/s\n", figures.framesStepped,
                    figures.framesDrawn);
        if (figures.framesDrawn > 0)
          std::printf("share of the window painted per frame drawn: %.1f %%\n", 100.0 * figures.paintedShare);
      });
}
