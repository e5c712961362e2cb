// Start-up of the game: the time from the start of a process to the first frame of the title screen in
// a window, and the resident memory at that frame (goals: at most 150 ms and 60 MB). Each run is a fresh
// process (this program started again with --child) that builds what `rummy` builds on its way to the
// window, with adverts on (their requests go out without waiting) and a fresh preferences folder. The first
// starts find no pictures kept from an earlier run (a new install or a new version of the art); the later
// starts find the ones the first kept.
//
//   startup_bench [--runs N]      (a display, or SDL's offscreen driver when there is none)

#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/AdHelper.h"
#include "art/ArtCache.h"
#include "login/SocialLogin.h"
#include "platform/core/Engine.h"
#include "platform/sdl/SdlWindow.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "table/GameScene.h"

namespace {

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Milliseconds since `startedNs` on the monotonic clock, which the parent and the child share.
double since(long long startedNs) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - startedNs) /
         1e6;
}

// The child: the game's start up to the first drawn frame; writes to `fd` the resident KiB there and when
// the window was open and the title scene built.
int child(int fd, long long startedNs, const std::string& folder, const std::string& cache) {
  rummy::Preferences::open(folder);
  rummy::art::ArtCache::open(cache);
  rummy::ads::AdHelper::mSettings = {true, "http://127.0.0.1:9"};
  rummy::login::SocialLogin::mRunSettings.serverUrl = "http://127.0.0.1:9/api/rummy_server.php";
  rummy::login::SocialLogin::mRunSettings.tokenFile = std::filesystem::path(folder) / "login-token.json";
  rummy::platform::Engine engine;
  engine.scenes().registerScene(std::string(rummy::TitleScene::NAME), rummy::TitleScene::build);
  rummy::table::GameScene::registerWith(engine);
  engine.scenes().loadScene(rummy::TitleScene::NAME);
  const double sceneBuilt = since(startedNs);
  const rummy::platform::SdlWindowOptions options;
  engine.prepareTextures({static_cast<float>(options.width), static_cast<float>(options.height)});
  rummy::platform::SdlWindow window(engine, options);
  if (!window.isOpen()) return 1;
  const double windowOpen = since(startedNs);
  while (engine.framesDrawn() == 0)
    if (!window.runOnce(0)) return 1;
  const std::string report = std::to_string(residentKiB()) + " " + std::to_string(windowOpen) + " " +
                             std::to_string(sceneBuilt) + "\n";
  return ::write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}

struct Run {
  double milliseconds = 0;  // to the first frame
  long residentKiB = 0;
  double windowOpen = 0, sceneBuilt = 0;  // milliseconds
};

bool runOnce(const char* self, const std::string& folder, const std::string& cache, Run& out) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return false;
  const auto started = std::chrono::steady_clock::now();
  const std::string startedNs = std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const std::string fd = std::to_string(pipeEnds[1]);
    ::execl(self, self, "--child", fd.c_str(), "--started", startedNs.c_str(), "--folder", folder.c_str(),
            "--cache", cache.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[128] = {};
  ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
  const auto reported = std::chrono::steady_clock::now();
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  out.milliseconds = std::chrono::duration<double, std::milli>(reported - started).count();
  return std::sscanf(buffer, "%ld %lf %lf", &out.residentKiB, &out.windowOpen, &out.sceneBuilt) == 3;
}

// Starts `runs` processes, each with a fresh preferences folder; the picture cache is emptied before each
// when `coldCache`. Prints the figures under `label`; false when no run succeeded.
bool measure(const char* self, const std::string& scratch, int runs, bool coldCache, const char* label) {
  const std::string config = scratch + "/config", cache = scratch + "/cache";
  std::vector<Run> results;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove_all(config);
    if (coldCache) std::filesystem::remove_all(cache);
    Run run;
    if (!runOnce(self, config, cache, run)) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      continue;
    }
    results.push_back(run);
  }
  if (results.empty()) return false;
  std::sort(results.begin(), results.end(),
            [](const Run& a, const Run& b) { return a.milliseconds < b.milliseconds; });
  const Run& median = results[results.size() / 2];
  long maxResident = 0;
  for (const Run& r : results) maxResident = std::max(maxResident, r.residentKiB);
  std::printf("%s (%zu runs)\n", label, results.size());
  std::printf("  start to first title frame: min %.1f ms  median %.1f ms  max %.1f ms  (goal <= 150 ms)\n",
              results.front().milliseconds, median.milliseconds, results.back().milliseconds);
  std::printf("    of which (that run): title scene built at %.1f ms, window open at %.1f ms\n",
              median.sceneBuilt, median.windowOpen);
  std::printf("  resident memory at that frame: median %.1f MB  max %.1f MB  (goal <= 60 MB)\n",
              static_cast<double>(median.residentKiB) / 1024.0, static_cast<double>(maxResident) / 1024.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Time from process start to the title screen's first frame, and resident memory there"};
  int runs = 10;
  int childFd = -1;
  long long startedNs = 0;
  std::string folder, cache;
  app.add_option("--runs", runs, "Processes to start for each case")->check(CLI::Range(1, 1000));
  app.add_option("--child", childFd)->group("");
  app.add_option("--started", startedNs)->group("");
  app.add_option("--folder", folder)->group("");
  app.add_option("--cache", cache)->group("");
  CLI11_PARSE(app, argc, argv);
  if (childFd >= 0) return child(childFd, startedNs, folder, cache);

  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  char pattern[] = "/tmp/rummy-startup-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  std::printf("video driver: %s\n",
              std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default");
  const bool cold = measure(argv[0], pattern, runs, true, "first start, no pictures kept");
  const bool warm = measure(argv[0], pattern, runs, false, "later starts, pictures kept by the first");
  std::filesystem::remove_all(pattern);
  return cold && warm ? 0 : 1;
}
