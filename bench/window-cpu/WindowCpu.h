#pragma once
// What the window benchmarks share: the game in a real window over a fresh preferences folder, brought to
// the state a benchmark measures, then the process's CPU time over some seconds of wall time while nobody
// touches anything, with the frames stepped and drawn and the share of the window painted.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace rummy::platform {
class Engine;
class SdlWindow;
}  // namespace rummy::platform

namespace rummy::bench {

struct WindowCpuOptions {
  double seconds = 10;
  int width = 1280;
  int height = 720;
};

struct WindowCpuFigures {
  double wallSeconds = 0;
  double cpuShare = 0;       // of one core
  double framesStepped = 0;  // a second
  double framesDrawn = 0;    // a second
  double paintedShare = 0;   // of the window, a frame drawn
  std::string renderer;
};

// --seconds, --width and --height.
void addWindowOptions(CLI::App& app, WindowCpuOptions& options);

// Runs the window's frames for `seconds` of wall time, or until `done` says so.
void runWindow(platform::SdlWindow& window, double seconds, const std::function<bool()>& done = {});

// Opens the window with the title and table scenes registered; `prepare` loads a scene and brings it to the
// state to measure (its reason when that state did not come), and `report` prints the figures. The process's
// exit code: 0, or 1 without a window or a prepared state.
int measureWindowCpu(const WindowCpuOptions& options, const std::string& name,
                     const std::function<std::string(platform::Engine&, platform::SdlWindow&)>& prepare,
                     const std::function<void(const WindowCpuFigures&)>& report);

}  // namespace rummy::bench
