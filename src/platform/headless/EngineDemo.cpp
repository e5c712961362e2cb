// engine-demo: shows the engine's demonstration scene in a window, or draws it headless to a PNG.
//
//   engine-demo                          a window until it is closed
//   engine-demo --screenshot demo.png    headless: one second of virtual time, then the picture
//   engine-demo --window-screenshot w.png --seconds 2   a window for 2 s, then its own pixels as PNG
//   engine-demo --still --seconds 10 --report-cpu       nothing moves: prints the idle window's CPU use

#include <SDL.h>
#include <CLI/CLI.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "platform/core/Engine.h"
#include "platform/headless/DemoScene.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/sdl/SdlWindow.h"

using namespace rummy::platform;

// With --screenshot the headless branch returns before a window is made, so --seconds, --software,
// --still, --report-cpu and --window-screenshot have no effect there. The exit code is 1 when the
// window does not open or a picture cannot be written.
int main(int argc, char** argv) {
  CLI::App app{"Shows the engine's demonstration scene"};
  std::string screenshot, windowScreenshot;
  double seconds = 0;
  int width = 1280, height = 720;
  bool software = false, still = false, reportCpu = false;
  app.add_option("--screenshot", screenshot, "draw headless and write this PNG");
  app.add_option("--window-screenshot", windowScreenshot, "write the window's pixels to this PNG at the end");
  app.add_option("--seconds", seconds, "close the window after this many seconds (0: when closed)");
  app.add_option("--width", width, "picture or window width");
  app.add_option("--height", height, "picture or window height");
  app.add_flag("--software", software, "use SDL's software renderer in the window");
  app.add_flag("--still", still, "stop the spinner, so that nothing moves");
  app.add_flag("--report-cpu", reportCpu, "print the CPU time used after the first second");
  // Returns from main by itself on --help or a bad argument.
  CLI11_PARSE(app, argc, argv);

  Engine engine;
  registerDemoScene(engine);
  if (!screenshot.empty()) {
    // Made before the scene is loaded, because its constructor gives the canvas the picture's size
    // and the scene then starts with the right shape.
    HeadlessRunner runner(engine, HeadlessRunner::DEFAULT_FRAME_TIME, width, height);
    engine.scenes().loadScene("DemoScene");
    runner.runFor(1.0);
    return runner.screenshot(screenshot) ? 0 : 1;
  }
  SdlWindowOptions options;
  options.title = "Engine demo";
  options.width = width;
  options.height = height;
  if (software) options.renderer = RendererChoice::Software;
  SdlWindow window(engine, options);
  if (!window.isOpen()) return 1;
  engine.scenes().loadScene("DemoScene");
  // Has to follow the load: the scene's builder is what starts the spinner's tween.
  if (still) engine.tweens().killAll();
  // User plus system time of the whole process, all threads included, so the reported share can
  // exceed 100 % of one core.
  auto cpuSeconds = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  Uint64 start = SDL_GetTicks64();
  // Negative means that no sample has been taken yet.
  double cpuAtOneSecond = -1;
  std::uint64_t framesAtOneSecond = 0;
  while (window.runOnce(0.25)) {
    double elapsed = static_cast<double>(SDL_GetTicks64() - start) / 1000.0;
    // CPU time and frame count are sampled in the same pass, so both differences cover the same
    // stretch and leave start-up out.
    if (cpuAtOneSecond < 0 && elapsed >= 1) {
      cpuAtOneSecond = cpuSeconds();
      framesAtOneSecond = engine.framesDrawn();
    }
    if (seconds > 0 && elapsed >= seconds) break;
  }
  // A run that ends at 10.0 s gives 9.0 here, and 0.09 s of CPU time in that stretch prints as
  // 1.000 %.
  double measured = static_cast<double>(SDL_GetTicks64() - start) / 1000.0 - 1;
  // A run that ends before the first sample has nothing to compare with and prints nothing.
  if (reportCpu && cpuAtOneSecond >= 0 && measured > 0)
    std::printf("renderer %s: %.3f %% of one core over %.1f s after the first second, %llu frames drawn\n",
                window.rendererName().c_str(), 100 * (cpuSeconds() - cpuAtOneSecond) / measured, measured,
                static_cast<unsigned long long>(engine.framesDrawn() - framesAtOneSecond));
  if (!windowScreenshot.empty() && !window.saveScreenshot(windowScreenshot)) return 1;
  return 0;
}
