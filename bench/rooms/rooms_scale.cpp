// rooms_scale: one node, then three nodes over one Redis (the lobby they share; `--nodes` picks other
// counts), each a real rummy-server on a free loopback port, pushed to their limits on this machine. The load
// driver runs in several processes (each under the descriptor limit of one process); every step seats more
// users at game tables (joins through Redis) and measures the relay latency, until the relay p99 passes the
// goal or the machine runs out (descriptors, memory, failed joins, time). It prints each step with the nodes'
// resident memory per connection, the largest count seated within the goal for each run and their ratio, then
// the latency of a join through Redis alone and of a redirected join (REDIRECT, then CLAIM_SEAT on the room's
// node). Everything it starts is stopped before it returns.

// GCC 12 with the sanitizers warns falsely that Beast's parser reads its optional body limit uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "DescriptorLimit.h"
#include "LoadDriver.h"
#include "room-protocol/RoomFrameCodec.h"
#include "support/ProcessCpu.h"
#include "support/RedisProcess.h"
#include "support/ServerProcess.h"

#include <CLI/CLI.hpp>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rummy;
using Clock = std::chrono::steady_clock;
namespace beast = boost::beast;

// ---- what the machine has left --------------------------------------------------------------------------

std::uint64_t memoryAvailableBytes() {
  // Reads the file as triples of name, number and unit, and scales the kB figure to bytes. Returns
  // 0 when the entry is not found, which rampRun takes as being under its memory reserve and so
  // stops the ramp.
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib >> unit)
    if (key == "MemAvailable:") return kib * 1024;
  return 0;
}

// Busy and total jiffies of every core together.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// Takes a snapshot of counters that only have meaning as a difference between two calls;
// measureStep takes one before and one after its window.
CpuTimes machineCpu() {
  std::ifstream in("/proc/stat");
  // Swallows the label of the first line, the one that sums all cores, so that only numbers remain
  // to be read.
  std::string cpu;
  in >> cpu;
  CpuTimes times;
  std::uint64_t value = 0;
  // Stops after eight fields because the guest times that follow are already contained in the user
  // and nice times and would be counted twice.
  for (int field = 0; field < 8 && in >> value; ++field) {
    times.total += value;
    if (field != 3 && field != 4) times.busy += value;  // idle and iowait are not busy
  }
  return times;
}

// The resident memory of a process, VmRSS from /proc.
long residentKiB(pid_t pid) {
  // The number starts after the six characters of the label; stol skips the padding and stops at
  // the unit. A process that is gone gives 0, so it adds nothing to the sums in rampRun.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// This is the soft limit, the one the kernel enforces. main raises it before the first run, so the
// value read here is already the raised one.
std::uint64_t descriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// ---- a load driver in a child process ---------------------------------------------------------------------

bool writeAll(int fd, const void* data, std::size_t size) {
  // A pipe may accept only part of the data, so the rest is offered again until nothing is left.
  // False means that an unknown part of the record may have been written, and the stream cannot be
  // used further.
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// The counterpart of writeAll: collects exactly `size` bytes however the pipe splits them. A
// closed pipe reads as 0 bytes and gives false, which is how the death of the other process is
// noticed. A size of 0 succeeds without reading, as for an empty bucket list.
bool readAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Sent through the pipe as raw bytes. That works because both ends are the same program after a
// fork, so the layout agrees; a member holding a pointer, such as a string, would mean nothing on
// the other side.
struct Command {
  enum Op : int { ADD_TABLES, MEASURE, STOP } op = STOP;
  unsigned count = 0;  // tables to add, or seconds to measure
};

// The counts are totals since the driver started, not those of the last command, so rampRun
// subtracts the earlier total to get the joins of one step.
struct AddReply {
  unsigned users = 0;
  unsigned seated = 0;
  unsigned failed = 0;
  double seconds = 0;
};

// Followed by `buckets` (bucket, count) pairs of the latency histogram.
struct MeasureReply {
  std::uint64_t delivered = 0;
  double seconds = 0;
  std::uint32_t buckets = 0;
};

// Sending only filled buckets keeps the reply small: the whole histogram would be 200001 counters
// of 8 bytes, about 1.6 MB per driver and measure.
struct Bucket {
  std::uint32_t micros;
  std::uint64_t count;
};

// The body of the child process: it takes one command at a time and answers ADD_TABLES and MEASURE
// with exactly one reply each. The parent relies on that pairing, as replies carry no mark of the
// command they belong to.
void driverMain(const bench::LoadConfig& config, int commands, int replies) {
  bench::LoadDriver driver(config);
  driver.connectAll(std::chrono::seconds(1));  // no users yet: the threads start
  driver.startTraffic();                       // users send from the moment they are seated
  Command command;
  // A failed read ends the loop as STOP does, so the driver also winds down when the command pipe
  // is closed.
  while (readAll(commands, &command, sizeof command) && command.op != Command::STOP) {
    if (command.op == Command::ADD_TABLES) {
      const auto start = Clock::now();
      // The result is not needed here: users that missed the 60 s limit show up in the reply as
      // fewer seated than users, and rampRun judges that.
      driver.addTables(command.count, std::chrono::seconds(60));
      const AddReply reply{driver.users(), driver.ready(), driver.failed(),
                           std::chrono::duration<double>(Clock::now() - start).count()};
      if (!writeAll(replies, &reply, sizeof reply)) break;
    } else {
      driver.startMeasuring();
      std::this_thread::sleep_for(std::chrono::seconds(command.count));
      const bench::LoadStats stats = driver.stopMeasuring();
      std::vector<Bucket> buckets;
      // Each bucket's index is its latency in µs, so it has to travel with the count once the
      // empty buckets are left out.
      for (std::size_t i = 0; i < stats.histogram.size(); ++i)
        if (stats.histogram[i] != 0) buckets.push_back({static_cast<std::uint32_t>(i), stats.histogram[i]});
      const MeasureReply reply{stats.delivered, stats.seconds, static_cast<std::uint32_t>(buckets.size())};
      // The header goes first because its bucket count tells the reader how many bytes follow.
      if (!writeAll(replies, &reply, sizeof reply) ||
          !writeAll(replies, buckets.data(), buckets.size() * sizeof(Bucket)))
        break;
    }
  }
  driver.stop();
}

// Owns one forked load driver and the parent's ends of its two pipes: commands go down one,
// replies come back on the other. A separate process gives each driver its own descriptor limit. A
// failed set-up leaves mPid at -1, and send then returns false.
class DriverProcess {
 public:
  explicit DriverProcess(const bench::LoadConfig& config) {
    int commands[2], replies[2];
    if (pipe(commands) != 0 || pipe(replies) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
      // The child keeps only the reading end of the commands and the writing end of the replies.
      close(commands[1]);
      close(replies[0]);
      driverMain(config, commands[0], replies[1]);
      // Leaves without returning into the parent's code, whose copied objects would otherwise be
      // destroyed here too and stop servers that belong to the parent.
      _exit(0);
    }
    // The child's ends are closed before the next driver is forked, so no other process holds this
    // reply pipe open for writing, and readAll sees its end as soon as the child dies.
    close(commands[0]);
    close(replies[1]);
    mCommands = commands[1];
    mReplies = replies[0];
  }
  // Asks the driver to stop and gives it up to 10 s (200 polls of 50 ms) before killing it. Either
  // way the child is reaped.
  ~DriverProcess() {
    if (mPid <= 0) return;
    const Command stop{Command::STOP, 0};
    writeAll(mCommands, &stop, sizeof stop);
    close(mCommands);
    close(mReplies);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(mPid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // If the loop already reaped the child, this call fails with -1 instead of returning 0, so the
    // kill cannot hit an unrelated process that got the same pid.
    if (waitpid(mPid, &status, WNOHANG) == 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, &status, 0);
    }
  }
  // A copy would close the same pipes and wait for the same child a second time.
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  pid_t pid() const { return mPid; }
  // Only writes the command and does not wait for the work, so a caller can set all drivers going
  // before it collects the first reply. Each command sent must be matched by one readAdd or
  // readMeasure.
  bool send(Command command) { return mPid > 0 && writeAll(mCommands, &command, sizeof command); }
  bool readAdd(AddReply& reply) { return readAll(mReplies, &reply, sizeof reply); }
  // Adds this driver's buckets to `histogram`, so calling it for each driver in turn merges them.
  // The counts are added only after the whole reply has arrived; a driver that dies halfway leaves
  // the histogram as it was.
  bool readMeasure(MeasureReply& reply, std::vector<std::uint64_t>& histogram) {
    if (!readAll(mReplies, &reply, sizeof reply)) return false;
    std::vector<Bucket> buckets(reply.buckets);
    if (!readAll(mReplies, buckets.data(), buckets.size() * sizeof(Bucket))) return false;
    for (const auto& bucket : buckets)
      if (bucket.micros < histogram.size()) histogram[bucket.micros] += bucket.count;
    return true;
  }

 private:
  pid_t mPid = -1;
  int mCommands = -1;
  int mReplies = -1;
};

// ---- the ramp --------------------------------------------------------------------------------------------

// HTTP connections a node holds at once: the drivers' joins in flight (32 per client thread) fit in it, and
// what it keeps back of its descriptors for them is what room sessions cannot have.
constexpr unsigned NODE_HTTP_CONNECTIONS = 256;

// The arguments of one node. The limits on rooms, connections and traffic are set out of the way
// so that the ramp meets the machine's limits first; the HTTP connection count alone stays low,
// and rampRun subtracts the same constant from the node's descriptors.
std::vector<std::string> nodeArguments(const std::string& redisUrl, const std::filesystem::path& data,
                                       unsigned threads) {
  return {"--redis",
          redisUrl,
          "--data",
          data.string(),
          "--threads",
          std::to_string(threads),
          "--max-connections-per-address",
          "10000000",
          "--max-connections",
          "10000000",
          "--max-http-connections",
          std::to_string(NODE_HTTP_CONNECTIONS),
          "--max-http-connections-per-address",
          "1000000",
          "--max-rooms",
          "10000000",
          "--rate-limit",
          "0",
          "--sender-bytes-per-second",
          "0",
          "--room-bytes-per-second",
          "0",
          "--ads",
          "off"};
}

// The defaults here are also what --help shows, because main binds most options straight to these
// members. The reserve has no option, and the goal is filled in from milliseconds.
struct Settings {
  unsigned seats = 4;
  unsigned driversPerNode = 2;
  unsigned serverThreads = 2;
  unsigned clientThreads = 2;
  unsigned intervalMs = 2000;
  unsigned measureSeconds = 4;
  unsigned firstUsers = 1000;  // per node
  unsigned stepUsers = 2500;   // per node
  unsigned runSeconds = 150;
  double goalP99Micros = 5000;
  // 2 shifted left by 30 is 2 GiB; the shift needs the 64-bit type, as the result does not fit in
  // a signed 32-bit one.
  std::uint64_t memoryReserveBytes = 2ull << 30;
};

// An empty stoppedBy also serves as the condition that keeps the ramp going, so every way out has
// to set a text.
struct RunResult {
  unsigned bestUsers = 0;  // the most seated with the relay p99 within the goal
  std::string stoppedBy;
};

// What one measure of a step found.
struct Measure {
  bool answered = true;  // every driver
  double p50 = 0;
  double p99 = 0;
  double deliveriesPerSecond = 0;
  double nodeCores = 0;
  double driverCores = 0;
  double redisCores = 0;
  double machineBusy = 0;  // percent of every core
};

// CPU seconds so far of each process.
std::vector<double> cpuSecondsOf(const std::vector<pid_t>& pids) {
  // Keeps the order of `pids`, because coresUsed pairs the values before and after by their
  // position.
  std::vector<double> seconds;
  for (pid_t pid : pids) seconds.push_back(testing::processCpuSeconds(pid));
  return seconds;
}

// The average number of cores kept busy by the group: processes that used 3 and 5 CPU seconds
// within 4 s of wall time make 2.0 cores.
double coresUsed(const std::vector<double>& before, const std::vector<double>& after, double wall) {
  double seconds = 0;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) seconds += after[i] - before[i];
  return wall > 0 ? seconds / wall : 0;
}

// Runs one measure on all drivers at the same time and merges their replies. CPU counters are read
// around the whole exchange, so the core figures cover nodes, drivers and Redis over the same
// stretch of wall time.
Measure measureStep(std::vector<std::unique_ptr<DriverProcess>>& drivers, const std::vector<pid_t>& nodePids,
                    pid_t redisPid, unsigned seconds) {
  std::vector<pid_t> driverPids;
  for (auto& driver : drivers) driverPids.push_back(driver->pid());
  const CpuTimes machineBefore = machineCpu();
  const auto nodesBefore = cpuSecondsOf(nodePids), driversBefore = cpuSecondsOf(driverPids),
             redisBefore = cpuSecondsOf({redisPid});
  const auto start = Clock::now();
  // All drivers get the command before any reply is read; sending and reading one by one would
  // measure them in turn, while the others' latencies went unseen.
  for (auto& driver : drivers) driver->send({Command::MEASURE, seconds});
  Measure measure;
  // One more than the ceiling, so that the index 200000, where the slowest deliveries are
  // gathered, still fits.
  std::vector<std::uint64_t> histogram(bench::LATENCY_CEILING_MICROS + 1);
  std::uint64_t delivered = 0;
  double measured = 0;
  for (auto& driver : drivers) {
    MeasureReply reply;
    // One silent driver marks the measure as unanswered, but the others are still read, so that
    // none of their replies stays in a pipe to be mistaken for the answer to the next command.
    if (!driver->readMeasure(reply, histogram)) {
      measure.answered = false;
      continue;
    }
    delivered += reply.delivered;
    // The drivers measure side by side, so the counts are added but the time is not: two drivers
    // with 10000 deliveries each in 4 s make 5000 a second.
    measured = std::max(measured, reply.seconds);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const CpuTimes machineAfter = machineCpu();
  measure.nodeCores = coresUsed(nodesBefore, cpuSecondsOf(nodePids), wall);
  measure.driverCores = coresUsed(driversBefore, cpuSecondsOf(driverPids), wall);
  measure.redisCores = coresUsed(redisBefore, cpuSecondsOf({redisPid}), wall);
  if (machineAfter.total > machineBefore.total)
    measure.machineBusy = 100.0 * static_cast<double>(machineAfter.busy - machineBefore.busy) /
                          static_cast<double>(machineAfter.total - machineBefore.total);
  // Percentiles of separate drivers cannot be averaged into one; they have to come from the merged
  // histogram.
  measure.p50 = bench::percentileMicros(histogram, 0.50);
  measure.p99 = bench::percentileMicros(histogram, 0.99);
  measure.deliveriesPerSecond = measured > 0 ? delivered / measured : 0;
  return measure;
}

// A step over the goal is measured this many times in all before the ramp stops: on a machine shared with
// other work one measure can catch a stall that the next does not.
constexpr int MEASURES_OVER_GOAL = 3;

// Starts the nodes and their drivers, then adds users step by step until a reason to stop is
// found. The best count moves only after a step has passed every check, so the step that breaks
// the goal is never reported as reached.
RunResult rampRun(unsigned nodes, const testing::RedisProcess& redis, const std::filesystem::path& folder,
                  const Settings& settings) {
  const std::string redisUrl = redis.url();
  RunResult result;
  std::vector<std::unique_ptr<testing::ServerProcess>> servers;
  for (unsigned n = 0; n < nodes; ++n) {
    const auto name = "run" + std::to_string(nodes) + "-node" + std::to_string(n);
    servers.push_back(std::make_unique<testing::ServerProcess>(
        RUMMY_SERVER_PATH, nodeArguments(redisUrl, folder / name, settings.serverThreads),
        folder / (name + ".log")));
    // The nodes started so far are stopped by their destructors when the vector goes out of scope.
    if (!servers.back()->error().empty()) {
      result.stoppedBy = "a node did not start: " + servers.back()->error();
      return result;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The memory of the nodes before any user connects, subtracted later so that the figure per
  // connection leaves out what an empty node needs.
  long idleKiB = 0;
  for (auto& server : servers) idleKiB += residentKiB(server->pid());

  // Whole tables, the same on every driver; each process, node or driver, under its descriptor limit
  // (some descriptors left for the listener, Redis, files and pipes).
  const std::uint64_t descriptors = descriptorLimit();
  // The smallest step for a node: one table more on each of its drivers, 4 * 2 = 8 users by
  // default.
  const unsigned tableUsers = settings.seats * settings.driversPerNode;
  // With 20000 descriptors and 2 drivers per node, the node can hold 20000 - 256 - 256 = 19488
  // users and its drivers 19872 * 2 = 39744; the smaller number counts.
  const auto perNodeCap = static_cast<unsigned>(std::min<std::uint64_t>(
      descriptors - 256 - NODE_HTTP_CONNECTIONS, (descriptors - 128) * settings.driversPerNode));
  // Rounds down to whole steps, so that perNode, itself a multiple of tableUsers, can reach the
  // cap exactly.
  const unsigned capUsers = perNodeCap / tableUsers * tableUsers;

  std::vector<std::unique_ptr<DriverProcess>> drivers;
  for (unsigned d = 0; d < nodes * settings.driversPerNode; ++d) {
    bench::LoadConfig config;
    // Spreads the drivers round robin: with 3 nodes and 6 drivers, drivers 0 and 3 go to the first
    // node.
    config.port = servers[d % nodes]->port();
    // Starts empty; tables come only through ADD_TABLES.
    config.tables = 0;
    config.seats = settings.seats;
    config.clientThreads = settings.clientThreads;
    config.mode = bench::LoadMode::GAME;
    config.interval = std::chrono::milliseconds(settings.intervalMs);
    // All nodes share one lobby, so each driver needs names of its own, or users of two drivers
    // would meet at one table. The node count in the prefix also sets the names apart from those
    // of a run with another count.
    config.tablePrefix = "n" + std::to_string(nodes) + "d" + std::to_string(d) + "t";
    config.sourceAddress = "127.0.1." + std::to_string(d + 1);
    drivers.push_back(std::make_unique<DriverProcess>(config));
  }

  std::printf("%u node%s, %u driver processes, up to %u users per node (%llu descriptors per process):\n",
              nodes, nodes == 1 ? "" : "s", static_cast<unsigned>(drivers.size()), capUsers,
              static_cast<unsigned long long>(descriptors));
  const auto start = Clock::now();
  unsigned perNode = 0;
  unsigned seatedBefore = 0;
  while (result.stoppedBy.empty()) {
    const unsigned target =
        std::min(capUsers, perNode == 0 ? settings.firstUsers : perNode + settings.stepUsers);
    // Rounded down to whole tables but at least one, so a small --step-users still makes progress.
    // By default the first step is 1000 / 8 = 125 tables per driver; the next aims at 3500, adds
    // 2500 / 8 = 312 tables and so lands on 3496.
    const unsigned tablesPerDriver = std::max(1u, (target - perNode) / tableUsers);
    perNode += tablesPerDriver * tableUsers;
    // Every driver starts joining before any reply is awaited, so the nodes take the joins of all
    // drivers at once.
    for (auto& driver : drivers) driver->send({Command::ADD_TABLES, tablesPerDriver});
    unsigned users = 0, seated = 0, failed = 0;
    double connectSeconds = 0;
    bool driversAnswered = true;
    for (auto& driver : drivers) {
      AddReply reply;
      if (!driver->readAdd(reply)) {
        driversAnswered = false;
        continue;
      }
      users += reply.users;
      seated += reply.seated;
      failed += reply.failed;
      // The drivers join side by side, so the slowest one sets the time of the step.
      connectSeconds = std::max(connectSeconds, reply.seconds);
    }
    if (!driversAnswered) {
      result.stoppedBy = "a driver process died (memory?)";
      break;
    }
    // The replies carry totals, so only the growth since the last step counts: from 1000 to 3500
    // seated in 5 s is 500 joins a second.
    const double joinsPerSecond = connectSeconds > 0 ? (seated - seatedBefore) / connectSeconds : 0;
    seatedBefore = seated;

    // Every new user has sent at least once before the measure starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.intervalMs));
    std::vector<pid_t> nodePids;
    for (auto& server : servers) nodePids.push_back(server->pid());
    Measure measure;
    for (int attempt = 0; attempt < MEASURES_OVER_GOAL; ++attempt) {
      measure = measureStep(drivers, nodePids, redis.pid(), settings.measureSeconds);
      std::printf(
          "  %6u of %6u users seated (%5.0f joins/s)  relay p50 %5.0f us  p99 %6.0f us  %6.0f deliveries/s  "
          "cores: nodes %4.1f drivers %4.1f redis %3.1f, machine %3.0f%% busy\n",
          seated, users, joinsPerSecond, measure.p50, measure.p99, measure.deliveriesPerSecond,
          measure.nodeCores, measure.driverCores, measure.redisCores, measure.machineBusy);
      // The first measure within the goal is enough to pass, and a lost driver ends the attempts
      // since repeating cannot bring it back. After the last attempt `measure` holds the result
      // that is judged.
      if (!measure.answered || measure.p99 <= settings.goalP99Micros) break;
    }
    const double p99 = measure.p99;
    driversAnswered = measure.answered;
    long loadedKiB = 0;
    for (pid_t pid : nodePids) loadedKiB += residentKiB(pid);
    // Without this check a step that seated nobody would divide by zero.
    if (seated > 0)
      std::printf("  nodes' resident memory: %.2f KiB per connection\n",
                  static_cast<double>(loadedKiB - idleKiB) / seated);

    // The order decides which reason is given: a dead driver first, then missing users, then
    // latency. The limits of the machine are looked at only once the step has counted as a
    // success.
    if (!driversAnswered) {
      result.stoppedBy = "a driver process died (memory?)";
    } else if (failed > 0 || seated < users) {
      result.stoppedBy = std::to_string(users - seated) + " joins failed or timed out";
    } else if (p99 > settings.goalP99Micros) {
      result.stoppedBy = "relay p99 over the goal";
    } else {
      // This is the total over all nodes, unlike perNode, so the runs can be compared directly.
      result.bestUsers = seated;
      // Stops when not even one more table per driver would fit under the cap.
      if (perNode + tableUsers > capUsers)
        result.stoppedBy = "descriptors (" + std::to_string(descriptors) + " per process)";
      else if (memoryAvailableBytes() < settings.memoryReserveBytes)
        result.stoppedBy =
            "memory (under " + std::to_string(settings.memoryReserveBytes >> 30) + " GiB left)";
      else if (Clock::now() - start > std::chrono::seconds(settings.runSeconds))
        result.stoppedBy = "time (" + std::to_string(settings.runSeconds) + " s per run)";
    }
  }
  std::printf("  stopped by: %s\n", result.stoppedBy.c_str());
  drivers.clear();  // users first, then the nodes
  return result;
}

// ---- the join latency ----------------------------------------------------------------------------------

// One blocking room protocol client, for the join latency runs.
class Client {
 public:
  // Returns only after the answer to HELLO has been read, so a finished client can send its join
  // at once, and its connection set-up stays out of times taken afterwards.
  explicit Client(unsigned short port) : mSocket(mContext) {
    beast::get_lowest_layer(mSocket).connect({boost::asio::ip::make_address("127.0.0.1"), port});
    mSocket.handshake("127.0.0.1", "/rooms");
    mSocket.binary(true);
    send(roomprotocol::HelloFrame{roomprotocol::PROTOCOL_VERSION, "bench", "b"});
    read();
  }
  void send(const roomprotocol::ClientFrame& frame) {
    auto bytes = roomprotocol::encodeFrame(frame);
    mSocket.write(boost::asio::buffer(*bytes));
  }
  // Blocks until one whole message has arrived; the buffer lives until the frame is decoded.
  // Frames come in the order the server sent them, so a caller has to read past those it does not
  // expect.
  roomprotocol::ServerFrame read() {
    beast::flat_buffer buffer;
    mSocket.read(buffer);
    std::string error;
    auto data = buffer.cdata();
    return *roomprotocol::decodeServerFrame(
        std::span(static_cast<const std::uint8_t*>(data.data()), data.size()), error);
  }
  // The overload with an error code is used because the other one throws, and an exception leaving
  // a destructor would end the program.
  ~Client() {
    beast::error_code ignored;
    mSocket.close(beast::websocket::close_code::normal, ignored);
  }

 private:
  // Declared before the socket, which is built on it: members are destroyed in reverse order, so
  // the context outlives the socket.
  boost::asio::io_context mContext;
  beast::websocket::stream<boost::asio::ip::tcp::socket> mSocket;
};

// Takes the value at position p * count of its own sorted copy: for 1000 values the median is at
// index 500. The cap keeps p = 1 on the last element.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// Uses two nodes over the same Redis: the host creates each room on the first, and a guest asks
// for it on the second, which must then redirect. Joins run one at a time, so the figures are
// those of an otherwise idle service.
void joinLatencyRun(const std::string& redisUrl, const std::filesystem::path& folder, unsigned joins) {
  std::vector<std::unique_ptr<testing::ServerProcess>> servers;
  for (int n = 0; n < 2; ++n) {
    const auto name = "joins-node" + std::to_string(n);
    servers.push_back(std::make_unique<testing::ServerProcess>(
        RUMMY_SERVER_PATH, nodeArguments(redisUrl, folder / name, 2), folder / (name + ".log")));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  using namespace roomprotocol;
  std::vector<double> local, redirected;
  // One host serves all rounds, so its connection set-up is paid once and it has to leave each
  // room before the next round.
  Client host(servers[0]->port());
  for (unsigned i = 0; i < joins; ++i) {
    const std::string name = "lat" + std::to_string(i);
    // Through Redis onto this node: the create and the join both run the admission script.
    auto start = Clock::now();
    host.send(JoinOrCreateRoomFrame{name, {4, room_flag::OPEN | room_flag::VISIBLE, {}, {}}});
    host.read();
    local.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // From the other node: REDIRECT, then the seat claimed on the room's node (a new connection there).
    Client guest(servers[1]->port());
    // The clock is restarted because connecting the guest is not part of the join.
    start = Clock::now();
    guest.send(JoinRoomFrame{name});
    auto answer = guest.read();
    const auto* redirect = std::get_if<RedirectFrame>(&answer);
    if (redirect == nullptr) continue;
    const auto answered = Clock::now();
    Client claimer(servers[0]->port());
    // A second clock starts once the claimer is connected; the sum below thus holds the two
    // exchanges but not the new connection between them.
    const auto claimStart = Clock::now();
    claimer.send(ClaimSeatFrame{redirect->ticket});
    claimer.read();
    redirected.push_back(std::chrono::duration<double, std::micro>(answered - start).count() +
                         std::chrono::duration<double, std::micro>(Clock::now() - claimStart).count());
    host.read();  // USER_JOINED
    host.send(LeaveRoomFrame{});
    // Other room frames may arrive before the answer to the leave. They are read and dropped here,
    // or the next round would take one of them for its join reply and record a wrong time.
    while (!std::holds_alternative<LeftFrame>(host.read())) {
    }
  }
  std::printf("join through Redis (%zu joins): p50 %.0f us, p99 %.0f us (goal: p99 <= 2000 us)\n",
              local.size(), percentile(local, 0.5), percentile(local, 0.99));
  std::printf(
      "redirected join, REDIRECT + CLAIM_SEAT without the reconnect (%zu): p50 %.0f us, p99 %.0f us\n",
      redirected.size(), percentile(redirected, 0.5), percentile(redirected, 0.99));
}

}  // namespace

// Sets up what all runs share, one Redis and one temporary folder, then does the ramps in the
// order given, the comparison and last the join latency.
int main(int argc, char** argv) {
  CLI::App app{
      "rooms_scale: one node and three nodes (or other counts) over one Redis, each pushed to its limit"};
  Settings settings;
  std::vector<unsigned> nodeCounts{1, 3};
  unsigned joins = 1000;
  double goalP99Ms = 5;
  app.add_option("--seats", settings.seats, "Users per table")
      ->capture_default_str()
      ->check(CLI::Range(2u, 16u));
  app.add_option("--drivers-per-node", settings.driversPerNode,
                 "Load driver processes per node (each under one process's descriptor limit)")
      ->capture_default_str()
      ->check(CLI::Range(1u, 16u));
  app.add_option("--server-threads", settings.serverThreads, "Threads of each node")->capture_default_str();
  app.add_option("--client-threads", settings.clientThreads, "Threads of each driver process")
      ->capture_default_str();
  app.add_option("--interval-ms", settings.intervalMs, "Each user's call interval")
      ->capture_default_str()
      ->check(CLI::Range(10u, 60000u));
  app.add_option("--measure-seconds", settings.measureSeconds, "Measured seconds of each step")
      ->capture_default_str()
      ->check(CLI::Range(1u, 60u));
  app.add_option("--first-users", settings.firstUsers, "Users per node of the first step")
      ->capture_default_str();
  app.add_option("--step-users", settings.stepUsers, "Users per node added at each step")
      ->capture_default_str()
      ->check(CLI::Range(1u, 1000000u));
  app.add_option("--run-seconds", settings.runSeconds, "No new step after this long in one run")
      ->capture_default_str();
  app.add_option("--goal-p99-ms", goalP99Ms, "The relay p99 a step must keep")->capture_default_str();
  app.add_option("--joins", joins, "Joins of the latency run")->capture_default_str();
  app.add_option("--nodes", nodeCounts, "Node counts of the runs, one after the other")
      ->capture_default_str()
      ->check(CLI::Range(1u, 16u));
  CLI11_PARSE(app, argc, argv);
  // The option is in milliseconds while the histogram counts in µs: 5 becomes 5000.
  settings.goalP99Micros = goalP99Ms * 1000;
  server::raiseDescriptorLimit();  // children inherit it
  // Line buffering shows each step as it ends even when the output goes to a file or a pipe, and a
  // long run can be followed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  testing::RedisProcess redis;
  if (!redis.error().empty()) {
    std::fprintf(stderr, "error: %s\n", redis.error().c_str());
    return 1;
  }
  // mkdtemp writes the final name over the six X characters, so it needs a string it may change,
  // and `folder` must be made from it afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "rooms-scale-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  std::printf(
      "machine: %u hardware threads, %.1f GiB memory available, load average %s; loopback only, one Redis; "
      "each user calls the others every %u ms; goal: relay p99 <= %.0f us\n",
      std::thread::hardware_concurrency(), static_cast<double>(memoryAvailableBytes()) / (1ull << 30),
      [] {
        std::ifstream in("/proc/loadavg");
        std::string one;
        in >> one;
        return one;
      }()
          .c_str(),
      settings.intervalMs, settings.goalP99Micros);
  std::vector<RunResult> runs;
  // The ramps never overlap, as each would take CPU from the other. Results keep the order of
  // nodeCounts, and the loops below rely on the shared index.
  for (unsigned nodes : nodeCounts) runs.push_back(rampRun(nodes, redis, folder, settings));
  std::printf("largest seated with relay p99 <= %.0f us:\n", settings.goalP99Micros);
  for (std::size_t r = 0; r < runs.size(); ++r)
    std::printf("  %u node%s: %u (stopped by %s)\n", nodeCounts[r], nodeCounts[r] == 1 ? "" : "s",
                runs[r].bestUsers, runs[r].stoppedBy.c_str());
  // Each run is compared with the first count listed, not with the one before it: 10000 users on
  // one node and 27000 on three print 2.70x. If the first run never met the goal there is nothing
  // to divide by, and no ratio is printed.
  for (std::size_t r = 1; r < runs.size(); ++r)
    if (runs.front().bestUsers > 0)
      std::printf("ratio %u nodes / %u node%s: %.2fx\n", nodeCounts[r], nodeCounts.front(),
                  nodeCounts.front() == 1 ? "" : "s",
                  static_cast<double>(runs[r].bestUsers) / runs.front().bestUsers);
  joinLatencyRun(redis.url(), folder, joins);
  // A failed clean-up is ignored through the error code, so it cannot throw after the results have
  // been printed.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
