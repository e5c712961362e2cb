// Start-up of the game: the time from the start of a process to the first frame of the title screen in
// a window, and the resident memory at that frame (goals: at most 150 ms and 60 MB). Each run is a fresh
// process (this program started again with --child) that builds what `rummy` builds on its way to the
// window, with adverts on (their requests go out without waiting) and a fresh preferences folder.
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

// The child: the game's start up to the first drawn frame; writes the resident KiB to `fd`.
int child(int fd, const std::string& folder) {
  rummy::Preferences::open(folder);
  rummy::ads::AdHelper::mSettings = {true, "http://127.0.0.1:9"};
  rummy::login::SocialLogin::mRunSettings.serverUrl = "http://127.0.0.1:9/api/rummy_server.php";
  rummy::login::SocialLogin::mRunSettings.tokenFile = std::filesystem::path(folder) / "login-token.json";
  rummy::platform::Engine engine;
  engine.scenes().registerScene(std::string(rummy::TitleScene::NAME), rummy::TitleScene::build);
  rummy::table::GameScene::registerWith(engine);
  rummy::platform::SdlWindow window(engine);
  if (!window.isOpen()) return 1;
  engine.scenes().loadScene(rummy::TitleScene::NAME);
  while (engine.framesDrawn() == 0)
    if (!window.runOnce(0)) return 1;
  const std::string report = std::to_string(residentKiB()) + "\n";
  return ::write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}

struct Run {
  double milliseconds = 0;
  long residentKiB = 0;
};

bool runOnce(const char* self, const std::string& folder, Run& out) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return false;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const std::string fd = std::to_string(pipeEnds[1]);
    ::execl(self, self, "--child", fd.c_str(), "--folder", folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[64] = {};
  ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
  const auto reported = std::chrono::steady_clock::now();
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  out.milliseconds = std::chrono::duration<double, std::milli>(reported - started).count();
  out.residentKiB = std::atol(buffer);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Time from process start to the title screen's first frame, and resident memory there"};
  int runs = 10;
  int childFd = -1;
  std::string folder;
  app.add_option("--runs", runs, "Processes to start")->check(CLI::Range(1, 1000));
  app.add_option("--child", childFd)->group("");
  app.add_option("--folder", folder)->group("");
  CLI11_PARSE(app, argc, argv);
  if (childFd >= 0) return child(childFd, folder);

  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  char pattern[] = "/tmp/rummy-startup-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  std::vector<Run> results;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove_all(std::string(pattern) + "/config");
    Run run;
    if (!runOnce(argv[0], std::string(pattern) + "/config", run)) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      continue;
    }
    results.push_back(run);
  }
  std::filesystem::remove_all(pattern);
  if (results.empty()) return 1;
  std::sort(results.begin(), results.end(),
            [](const Run& a, const Run& b) { return a.milliseconds < b.milliseconds; });
  const Run& median = results[results.size() / 2];
  long maxResident = 0;
  for (const Run& r : results) maxResident = std::max(maxResident, r.residentKiB);
  std::printf("video driver: %s\n",
              std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default");
  std::printf("runs: %zu\n", results.size());
  std::printf("start to first title frame: min %.1f ms  median %.1f ms  max %.1f ms  (goal <= 150 ms)\n",
              results.front().milliseconds, median.milliseconds, results.back().milliseconds);
  std::printf("resident memory at that frame: median %.1f MB  max %.1f MB  (goal <= 60 MB)\n",
              static_cast<double>(median.residentKiB) / 1024.0, static_cast<double>(maxResident) / 1024.0);
  return 0;
}
