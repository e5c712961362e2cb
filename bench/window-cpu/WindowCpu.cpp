/*
 * Builds an engine and a window over a preferences folder of their own, lets the caller's
 * `prepare` reach the state of interest, then reads frame, pixel and CPU counters on both sides of
 * a timed run and turns the differences into rates. Setup cost stays out of the figures because
 * the first readings come after `prepare` succeeds. `runWindow` drives the frames both for that
 * timed run and for callers waiting on a condition.
 */
#include "WindowCpu.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "platform/core/Engine.h"
#include "platform/sdl/SdlWindow.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "table/GameScene.h"

namespace rummy::bench {

namespace {

// Sums the CPU time of all the process's threads, so a share computed from it can exceed 1.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void addWindowOptions(CLI::App& app, WindowCpuOptions& options) {
  app.add_option("--seconds", options.seconds, "Wall seconds measured")->check(CLI::Range(1.0, 80.0));
  app.add_option("--width", options.width, "Window width")->check(CLI::Range(320, 7680));
  app.add_option("--height", options.height, "Window height")->check(CLI::Range(240, 4320));
}

// Time and `done` are checked only between `runOnce` calls, so a run can end late. Nothing tells
// the caller which of the two ended it; test the condition again afterwards.
void runWindow(platform::SdlWindow& window, double seconds, const std::function<bool()>& done) {
  const double end = wallSeconds() + seconds;
  while (wallSeconds() < end && !(done && done())) window.runOnce(0.05);
}

int measureWindowCpu(const WindowCpuOptions& options, const std::string& name,
                     const std::function<std::string(platform::Engine&, platform::SdlWindow&)>& prepare,
                     const std::function<void(const WindowCpuFigures&)>& report) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rummy-" + name + "-" + std::to_string(::getpid()));
  Preferences::open(folder);
  int code = 0;
  {
    // Declared before the window, which refers to it and so is destroyed first. The enclosing
    // block ends both before preferences close and the folder is deleted.
    platform::Engine engine;
    engine.scenes().registerScene(std::string(TitleScene::NAME), TitleScene::build);
    table::GameScene::registerWith(engine);
    platform::SdlWindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.audio = false;
    platform::SdlWindow window(engine, windowOptions);
    if (!window.isOpen()) {
      std::cerr << "no window (is a display set?)\n";
      code = 1;
    } else if (const std::string problem = prepare(engine, window); !problem.empty()) {
      std::cerr << problem << "\n";
      code = 1;
    } else {
      const std::uint64_t framesBefore = engine.framesDrawn();
      const std::uint64_t stepsBefore = engine.time().frameCount();
      const double paintedBefore = window.paintedPixels();
      const double cpuStart = cpuSeconds();
      const double wallStart = wallSeconds();
      runWindow(window, options.seconds);
      WindowCpuFigures figures;
      // Divides by the time that really passed, not `options.seconds`: 0.5 CPU seconds over 10
      // wall seconds give a share of 0.05.
      figures.wallSeconds = wallSeconds() - wallStart;
      figures.cpuShare = (cpuSeconds() - cpuStart) / figures.wallSeconds;
      const auto drawn = static_cast<double>(engine.framesDrawn() - framesBefore);
      figures.framesStepped =
          static_cast<double>(engine.time().frameCount() - stepsBefore) / figures.wallSeconds;
      figures.framesDrawn = drawn / figures.wallSeconds;
      // With no frame drawn the share stays 0 instead of dividing by zero. At 1280x720 (921,600
      // pixels), 9,216,000 painted over 100 frames give 0.1.
      if (drawn > 0)
        figures.paintedShare = (window.paintedPixels() - paintedBefore) / drawn /
                               (static_cast<double>(options.width) * options.height);
      figures.renderer = window.rendererName();
      report(figures);
    }
  }
  Preferences::close();
  std::filesystem::remove_all(folder);
  return code;
}

}  // namespace rummy::bench
