// online_chaos: online tables under faults. A real rummy-server on a free loopback port and waves of
// headless `rummy` peers, several tables of 2 to 4 at once, playing MULTIPLAYER rounds in scaled virtual
// time. At each table one peer may be killed (SIGKILL) during play, one may go to the background (briefly,
// or past its time-out; at a moment, at its turn or after its draw) and, where the game has --wrong-show,
// one may declare a wrong show at its first turn. Every peer writes its round log stamped with the machine
// clock; afterwards the logs are laid side by side (ChaosRoundLogs) and the program prints: online rounds,
// stalled tables, divergent logs, duplicated cards, p50/p99 from a discard to every peer having applied it,
// and the server's frames per round. Every process is bounded in time and reaped. Not a ctest test.
//
//   online_chaos [--rounds 200] [--tables 6] [--seed S] [--time-scale 25] [--minutes 10]

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChaosRoundLogs.h"
#include "UnlimitedServer.h"
#include "server-api/LoopbackClient.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using rummy::bench::ChaosPeer;
using namespace std::chrono_literals;

// A peer that has not finished its rounds by then has stalled.
constexpr auto PEER_LIMIT = 120s;

// The stop conditions, rounds and minutes, are looked at only between waves, so a run may
// overshoot both. tables is the number started together in one wave, not a total for the run.
struct Settings {
  int rounds = 200;
  int tables = 6;
  unsigned seed = 1;
  double timeScale = 25;
  double minutes = 10;
};

// A peer from its spawn to its end. Three ways lead to done: it exits by itself, killAt comes, or
// limit passes. killed and timedOut keep the last two apart, because both end in SIGKILL and the
// status alone would not tell a planned kill from a stall.
struct RunningPeer {
  ChaosPeer peer;
  pid_t pid = -1;
  std::filesystem::path output;
  std::optional<Clock::time_point> killAt;
  Clock::time_point limit;
  bool done = false;
  bool timedOut = false;
  int status = 0;
};

// Sums over the waves so far. peers counts processes that really started; failures holds one
// printable line for each stalled or failed peer.
struct Totals {
  int peers = 0, kills = 0, pauses = 0, longPauses = 0, wrongShows = 0;
  int stalledPeers = 0, failedPeers = 0;
  std::vector<std::string> failures;
};

// Takes its own copy, since it sorts. The rank is cut down to a whole index, with no
// interpolation: of 100 values p50 is index 49 (0.5 * 99 = 49.5) and p99 index 98. The check for
// empty must come first, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Reads one unlabelled sample from the metrics text. The newline before the name and the space
// after it keep comment lines and longer names with the same beginning from matching; the 2 added
// to the offset steps over these two characters to the number. A name that is not found gives 0.
double metric(const std::string& text, const std::string& name) {
  const auto at = text.find("\n" + name + " ");
  return at == std::string::npos ? 0 : std::strtod(text.c_str() + at + name.size() + 2, nullptr);
}

// Whether this build of the game knows the option.
bool gameHasOption(const std::filesystem::path& folder, const std::string& option) {
  // The answer is searched for in the text of --help, so the option must be spelled there exactly
  // as it is passed later.
  const auto [status, help] = rummy::testing::ServerProcess::runProgramToExit(
      GAME_BINARY, {"--help"}, folder / "help.out", {}, 10s, false);
  // A help run that fails counts as not having the option, and the run goes on without wrong
  // shows.
  return status == 0 && help.find(option) != std::string::npos;
}

// Plans the faults, runs the peers and gathers what is known of them for the log comparison. A
// single generator, drawn from in a fixed order, decides sizes, faults and the peers' seeds: an
// added or moved draw changes all that follow for the same --seed.
class Chaos {
 public:
  Chaos(Settings settings, std::filesystem::path folder, std::string serverUrl, bool wrongShows)
      : mSettings(settings),
        mFolder(std::move(folder)),
        mServerUrl(std::move(serverUrl)),
        mWrongShows(wrongShows),
        mRandom(settings.seed) {}

  // One wave: `tables` tables of random size started together, run to their end.
  void wave(int number) {
    // Starts all tables, then polls until no peer is left. The loop must end, because a peer that
    // neither exits nor is killed on plan is ended at its limit.
    std::vector<RunningPeer> running;
    for (int t = 0; t < mSettings.tables; ++t) startTable(number, t, running);
    while (std::any_of(running.begin(), running.end(), [](const RunningPeer& p) { return !p.done; })) {
      // One time for the whole pass, so a peer's exit, kill moment and limit are all judged
      // against the same instant.
      const auto now = Clock::now();
      for (RunningPeer& p : running) {
        if (p.done) continue;
        // The exit is asked for first: a peer that finished before its kill moment is not counted
        // as killed, and its exit status is judged like that of the others.
        if (auto status = rummy::testing::waitForExit(p.pid, now)) {
          p.done = true;
          p.status = *status;
        } else if (p.killAt && now >= *p.killAt) {
          // The status stored here is that of the kill; finish() does not count it as a failure
          // once killed is set.
          p.status = rummy::testing::endProcess(p.pid, SIGKILL, 1s);
          p.done = p.peer.killed = true;
          ++mTotals.kills;
        } else if (now >= p.limit) {
          p.status = rummy::testing::endProcess(p.pid, SIGKILL, 1s);
          p.done = p.timedOut = true;
        }
      }
      // Keeps the poll from spinning; a kill or a time-out can come about this much late.
      std::this_thread::sleep_for(20ms);
    }
    // Only after the whole wave has ended, so every output file is complete when it is read.
    for (RunningPeer& p : running) finish(p);
  }

  const std::vector<ChaosPeer>& peers() const { return mPeers; }
  const Totals& totals() const { return mTotals; }

 private:
  // Draws the table's size, rounds and faults first, then spawns its peers one by one. All of them
  // get the same --rounds and --seats; config folder, log and seed are each peer's own.
  void startTable(int wave, int table, std::vector<RunningPeer>& running) {
    const int size = std::uniform_int_distribution<int>(2, 4)(mRandom);
    const int rounds = std::uniform_int_distribution<int>(1, 3)(mRandom);
    std::uniform_real_distribution<double> chance(0, 1);
    // -1 matches no peer index and so means no such fault at this table. The three picks are
    // independent: one peer may be killed, sent away and declare wrongly in the same run.
    const int killed = chance(mRandom) < 0.3 ? pick(size) : -1;
    const int away = chance(mRandom) < 0.4 ? pick(size) : -1;
    const int wrong = mWrongShows && chance(mRandom) < 0.25 ? pick(size) : -1;
    for (int k = 0; k < size; ++k) {
      RunningPeer p;
      // For example w2t0p3 is peer 3 of table 0 in wave 2. The wave number keeps names unique over
      // the run, which matters because the logs of all waves stay in one folder and are read
      // again.
      p.peer.name = "w" + std::to_string(wave) + "t" + std::to_string(table) + "p" + std::to_string(k);
      p.peer.log = mFolder / (p.peer.name + ".jsonl");
      p.output = mFolder / (p.peer.name + ".out");
      std::vector<std::string> argv{GAME_BINARY,
                                    "--headless",
                                    "--time-scale",
                                    std::to_string(mSettings.timeScale),
                                    "--ads",
                                    "off",
                                    "--config-dir",
                                    (mFolder / p.peer.name).string(),
                                    "--server-url",
                                    mServerUrl,
                                    "--round-log",
                                    p.peer.log.string(),
                                    "--round-log-clock",
                                    "--seed",
                                    std::to_string(mRandom()),
                                    "--rounds",
                                    std::to_string(rounds),
                                    "--mode",
                                    "online",
                                    "--seats",
                                    std::to_string(size)};
      if (k == away) addAbsence(argv);
      if (k == wrong) {
        argv.push_back("--wrong-show");
        ++mTotals.wrongShows;
      }
      std::string error;
      p.pid = rummy::testing::spawnProcess(argv, p.output, {}, error);
      // A peer that did not start is neither watched nor counted; the remaining seats are still
      // started.
      if (p.pid < 0) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        continue;
      }
      const auto started = Clock::now();
      // Counted from this peer's own start, not from that of the wave.
      p.limit = started + PEER_LIMIT;
      // During the play: after the deal, within a round or two of a fast table.
      if (k == killed)
        p.killAt =
            started + std::chrono::milliseconds(std::uniform_int_distribution<int>(1500, 8000)(mRandom));
      ++mTotals.peers;
      running.push_back(std::move(p));
      // Spaces the starts out: 6 tables of 4 take about 1.4 s. Kill moments are checked only after
      // the last table has started.
      std::this_thread::sleep_for(60ms);
    }
  }

  // Adds the options for one absence, with even odds for a short one (2 to 15) and a long one (45
  // to 90). Only the long ones count in longPauses, which the summary prints as past the time-out.
  void addAbsence(std::vector<std::string>& argv) {
    const bool longAway = std::uniform_int_distribution<int>(0, 1)(mRandom) == 1;
    const double at = std::uniform_real_distribution<double>(3, 60)(mRandom);
    const double seconds = longAway ? std::uniform_real_distribution<double>(45, 90)(mRandom)
                                    : std::uniform_real_distribution<double>(2, 15)(mRandom);
    static const char* const moments[] = {"time", "turn", "draw"};
    argv.insert(argv.end(), {"--pause-at", std::to_string(at), "--pause-for", std::to_string(seconds),
                             "--pause-on", moments[std::uniform_int_distribution<int>(0, 2)(mRandom)]});
    ++mTotals.pauses;
    if (longAway) ++mTotals.longPauses;
  }

  // A peer index from 0 to size - 1, both included; size must be at least 1.
  int pick(int size) { return std::uniform_int_distribution<int>(0, size - 1)(mRandom); }

  // Turns an ended peer into its entry for the log comparison and, where it went wrong, a failure
  // line.
  void finish(RunningPeer& p) {
    const std::string output = rummy::testing::readFile(p.output);
    // 14 is the length of the searched text, so the number is read right behind it. Without that
    // text awayAt stays empty, as for a peer that ended before its absence began.
    if (auto at = output.find("background at "); at != std::string::npos)
      p.peer.awayAt = std::strtod(output.c_str() + at + 14, nullptr);
    // Tested before the exit status, since a stalled peer was ended by SIGKILL and would otherwise
    // be reported as failed.
    if (p.timedOut) {
      ++mTotals.stalledPeers;
      mTotals.failures.push_back(p.peer.name + ": still playing after " + std::to_string(PEER_LIMIT.count()) +
                                 " s");
    } else if (!p.peer.killed && p.status != 0) {
      ++mTotals.failedPeers;
      // Quotes the most telling part of the output, at most 160 characters: from the first
      // "violation" or, failing that, from the last "rounds:".
      auto line = output.find("violation");
      if (line == std::string::npos) line = output.rfind("rounds:");
      mTotals.failures.push_back(p.peer.name + ": exit " + std::to_string(p.status) + ": " +
                                 (line == std::string::npos ? std::string() : output.substr(line, 160)));
    }
    // Stalled, failed and killed peers go in too, since their logs are part of what their tables
    // saw.
    mPeers.push_back(p.peer);
  }

  Settings mSettings;
  std::filesystem::path mFolder;
  std::string mServerUrl;
  bool mWrongShows;
  std::mt19937 mRandom;
  std::vector<ChaosPeer> mPeers;
  Totals mTotals;
};

// Reads name and value in pairs. Unknown names are skipped with their value, a last name without a
// value is ignored, and text that is no number reads as 0, which --tables and --time-scale raise
// to 1.
Settings readSettings(int argc, char** argv) {
  Settings settings;
  for (int k = 1; k + 1 < argc; k += 2) {
    const std::string name = argv[k];
    const double value = std::strtod(argv[k + 1], nullptr);
    if (name == "--rounds") settings.rounds = static_cast<int>(value);
    if (name == "--tables") settings.tables = std::max(1, static_cast<int>(value));
    if (name == "--seed") settings.seed = static_cast<unsigned>(value);
    if (name == "--time-scale") settings.timeScale = std::max(1.0, value);
    if (name == "--minutes") settings.minutes = value;
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = readSettings(argc, argv);
  const auto folder = std::filesystem::temp_directory_path() / ("online-chaos-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  int code = 0;
  {
    const auto server = rummy::bench::startUnlimitedServer(folder);
    if (!server->error().empty()) {
      std::fprintf(stderr, "error: %s\n", server->error().c_str());
      return 1;
    }
    const bool wrongShows = gameHasOption(folder, "--wrong-show");
    Chaos chaos(settings, folder, server->url("/"), wrongShows);
    const auto start = Clock::now();
    const auto budget = std::chrono::duration<double, std::ratio<60>>(settings.minutes);
    rummy::bench::ChaosFigures figures;
    for (int wave = 1;; ++wave) {
      chaos.wave(wave);
      figures = rummy::bench::compareRoundLogs(chaos.peers());
      std::printf("wave %d: %d online rounds so far\n", wave, figures.onlineRounds);
      std::fflush(stdout);
      if (figures.onlineRounds >= settings.rounds || Clock::now() - start > budget) break;
    }
    const Totals& totals = chaos.totals();
    rummy::api::testing::LoopbackClient http(server->port());
    const auto answer = http.get("/metrics");
    const std::string metrics = answer ? answer->body : std::string();
    const double rounds = std::max(1, figures.onlineRounds);
    std::printf("peers: %d  killed: %d  away: %d (%d past the time-out)  wrong shows: %d%s\n", totals.peers,
                totals.kills, totals.pauses, totals.longPauses, totals.wrongShows,
                wrongShows ? "" : " (no --wrong-show in this build)");
    std::printf("online rounds: %d (settled: %d)  filled or lone rounds: %d\n", figures.onlineRounds,
                figures.settledOnline, figures.soloRounds);
    std::printf("stalled tables: %d  failed peers: %d  divergent logs: %d  duplicated cards: %d\n",
                totals.stalledPeers, totals.failedPeers, figures.divergentLogs, figures.duplicatedCards);
    std::printf("discard to every peer: %zu discards  p50: %.3f ms  p99: %.3f ms\n",
                figures.discardMillis.size(), percentile(figures.discardMillis, 0.5),
                percentile(figures.discardMillis, 0.99));
    std::printf("server frames per online round: %.0f in, %.0f out\n",
                metric(metrics, "rummy_rooms_messages_in_total") / rounds,
                metric(metrics, "rummy_rooms_messages_out_total") / rounds);
    std::printf("elapsed: %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    for (const std::string& line : totals.failures) std::printf("  %s\n", line.c_str());
    for (const std::string& line : figures.faults) std::printf("  %s\n", line.c_str());
    if (totals.stalledPeers || totals.failedPeers || figures.divergentLogs || figures.duplicatedCards)
      code = 1;
  }
  if (code == 0)
    std::filesystem::remove_all(folder);
  else
    std::printf("logs kept in %s\n", folder.c_str());
  return code;
}
