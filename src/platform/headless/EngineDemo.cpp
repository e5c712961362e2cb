// engine-demo: shows the engine's demonstration scene in a window, or draws it headless to a PNG.
//
//   engine-demo                          a window until it is closed
//   engine-demo --screenshot demo.png    headless: one second of virtual time, then the picture
//   engine-demo --window-screenshot w.png --seconds 2   a window for 2 s, then its own pixels as PNG

#include <SDL.h>
#include <CLI/CLI.hpp>

#include <string>

#include "platform/core/Engine.h"
#include "platform/headless/DemoScene.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/sdl/SdlWindow.h"

using namespace rummy::platform;

int main(int argc, char** argv) {
  CLI::App app{"Shows the engine's demonstration scene"};
  std::string screenshot, windowScreenshot;
  double seconds = 0;
  int width = 1280, height = 720;
  bool software = false;
  app.add_option("--screenshot", screenshot, "draw headless and write this PNG");
  app.add_option("--window-screenshot", windowScreenshot, "write the window's pixels to this PNG at the end");
  app.add_option("--seconds", seconds, "close the window after this many seconds (0: when closed)");
  app.add_option("--width", width, "picture or window width");
  app.add_option("--height", height, "picture or window height");
  app.add_flag("--software", software, "use SDL's software renderer in the window");
  CLI11_PARSE(app, argc, argv);

  Engine engine;
  registerDemoScene(engine);
  if (!screenshot.empty()) {
    HeadlessRunner runner(engine, HeadlessRunner::DEFAULT_FRAME_TIME, width, height);
    engine.scenes().loadScene("DemoScene");
    runner.runFor(1.0);
    return runner.screenshot(screenshot) ? 0 : 1;
  }
  SdlWindowOptions options;
  options.title = "Engine demo";
  options.width = width;
  options.height = height;
  options.forceSoftwareRenderer = software;
  SdlWindow window(engine, options);
  if (!window.isOpen()) return 1;
  engine.scenes().loadScene("DemoScene");
  Uint64 start = SDL_GetTicks64();
  while (window.runOnce(0.25)) {
    if (seconds > 0 && static_cast<double>(SDL_GetTicks64() - start) / 1000.0 >= seconds) break;
  }
  if (!windowScreenshot.empty() && !window.saveScreenshot(windowScreenshot)) return 1;
  return 0;
}
