// Whole rounds of the round model per second on one core: four seats, three computer seats deciding with
// the rules and a bot on the local seat, every command checked by the model, no presentation. The goal
// is at least 1,000 rounds a second.
//
//   round_bench [--rounds N] [--seed S] [--mischief]

#include <time.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "RoundPlay.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Rounds of the round model per CPU second, played by bots sending commands"};
  int rounds = 5000;
  std::uint64_t seed = 1;
  bool mischief = false;
  app.add_option("--rounds", rounds, "rounds to play")->check(CLI::PositiveNumber);
  app.add_option("--seed", seed, "first round's seed; round i uses seed + i");
  app.add_flag("--mischief", mischief, "the bot also sends refused commands, times out and drops seats");
  CLI11_PARSE(app, argc, argv);

  long commands = 0;
  long refused = 0;
  int settled = 0;
  double virtualSeconds = 0;
  const double start = cpuSeconds();
  for (int r = 0; r < rounds; ++r) {
    rummy::round::RoundPlayOptions options;
    options.seed = seed + static_cast<std::uint64_t>(r);
    options.mischief = mischief;
    const rummy::round::RoundPlayResult result = rummy::round::RoundPlay::play(options);
    commands += result.commands;
    refused += result.refused;
    settled += result.settled;
    virtualSeconds += result.endTime;
  }
  const double cpu = cpuSeconds() - start;

  std::printf("rounds played:      %d (settled %d)\n", rounds, settled);
  std::printf("commands:           %ld (%.1f per round, %ld refused)\n", commands,
              static_cast<double>(commands) / rounds, refused);
  std::printf("CPU time:           %.3f s (%.3f ms per round)\n", cpu, 1000.0 * cpu / rounds);
  std::printf("rounds per second:  %.0f on one core\n", rounds / cpu);
  std::printf("virtual time:       %.0f s of play (%.0f x real time)\n", virtualSeconds,
              virtualSeconds / cpu);
  return settled == rounds ? 0 : 1;
}
