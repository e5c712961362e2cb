// The cost of offline rounds in virtual time: CPU per round, the ratio of virtual to CPU time, and the
// resident memory before and after many rounds (it must stay flat: no object, texture or sequence leak).
//
//   table_bench [--rounds N] [--seed S]

#include <sys/resource.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "autoplay/HeadlessPlay.h"
#include "profile/Preferences.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"CPU and memory of offline rounds played headless in virtual time"};
  int rounds = 1000;
  std::uint64_t seed = 1;
  app.add_option("--rounds", rounds, "rounds to play")->check(CLI::PositiveNumber);
  app.add_option("--seed", seed, "shuffle seed");
  CLI11_PARSE(app, argc, argv);

  char pattern[] = "/tmp/rummy-bench-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  rummy::Preferences::open(folder);

  // A first short run paints the pictures and bakes the font, which a long run does once too.
  rummy::autoplay::HeadlessOptions warmup;
  warmup.rounds = 2;
  warmup.seed = seed + 1000;
  warmup.quiet = true;
  std::ostringstream sink;
  rummy::autoplay::playHeadless(warmup, sink, sink);

  const long rssStart = residentKiB();
  rummy::autoplay::HeadlessOptions options;
  options.rounds = rounds;
  options.seed = seed;
  options.quiet = true;
  const double cpuStart = cpuSeconds();
  rummy::autoplay::HeadlessResult result = rummy::autoplay::playHeadless(options, std::cout, std::cerr);
  const double cpu = cpuSeconds() - cpuStart;
  const long rssEnd = residentKiB();

  std::printf("rounds played:            %d (completed %d, violations %d)\n", rounds, result.completed,
              result.violations);
  std::printf("virtual time:             %.0f s (%.1f s per round)\n", result.virtualSeconds,
              result.virtualSeconds / rounds);
  std::printf("CPU time:                 %.2f s (%.1f ms per round)\n", cpu, 1000.0 * cpu / rounds);
  std::printf("virtual / CPU time:       %.0f\n", result.virtualSeconds / cpu);
  std::printf("closed decks refilled:    %d\n", result.deckRefills);
  std::printf("resident memory:          %ld KiB at start, %ld KiB at end\n", rssStart, rssEnd);
  rummy::Preferences::close();
  std::filesystem::remove_all(folder);
  return result.violations == 0 && result.completed == rounds ? 0 : 1;
}
