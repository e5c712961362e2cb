// rooms_lobby: the lobby under attack. Thousands of rooms are held open that no legitimate random join
// matches, attackers ask for random joins that match nothing and for the room list as fast as the rate
// limit lets them, and one player's random join into the one matching room is timed through it all.
// The server is a real rummy-server on a free loopback port; prints its figures; not a ctest test.

#include "DescriptorLimit.h"
#include "LobbyClient.h"
#include "Protocol.h"
#include "support/ServerProcess.h"

#include <CLI/CLI.hpp>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rummy;
using bench::LobbyClient;
using rooms::ClientOp;
using rooms::ServerOp;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t OPEN_VISIBLE = rooms::room_flag::OPEN | rooms::room_flag::VISIBLE;
// Used both for creating rooms and for random joins, so the seat count never tells rooms apart;
// the RUMMY value alone does. Holders create "3", the target room has "4", the player asks for "4"
// and the attackers for "5".
constexpr unsigned SEATS = 4;
// The oldest rooms carry the largest lobby properties the default limits allow, so the room list's first
// answer is as large as it gets; the rest carry as many short ones, which costs a matcher the same.
constexpr unsigned FAT_ROOMS = 100;
// This count includes RUMMY, so createFrame adds 15 more.
constexpr unsigned PROPERTIES = 16;

// An empty frame gives 0 instead of a read past its end; the host's callback depends on this, as
// it does not test for a failed connection first.
std::uint8_t opcode(std::string_view frame) {
  return frame.empty() ? 0 : static_cast<std::uint8_t>(frame[0]);
}

// Every property is also named in lobbyKeys, so all of them are lobby properties. A fat room
// carries 15 keys of 32 characters with values of 512, about 15 * 544 = 8160 bytes, so 100 of them
// come to some 816 KB.
roomprotocol::CreateRoomFrame createFrame(const std::string& name, const std::string& rummyValue, bool fat) {
  roomprotocol::CreateRoomFrame frame{name, {SEATS, OPEN_VISIBLE, {{"RUMMY", rummyValue}}, {"RUMMY"}}};
  for (unsigned i = 1; i < PROPERTIES; ++i) {
    std::string key = "k" + std::to_string(i);
    // Padding with a letter keeps the keys distinct: after the number, "k1" goes on with k where
    // "k10" has a 0.
    if (fat) key.resize(32, 'k');
    frame.options.properties.emplace_back(key, std::string(fat ? 512 : 8, 'v'));
    frame.options.lobbyKeys.push_back(key);
  }
  return frame;
}

roomprotocol::JoinRandomRoomFrame randomJoinFrame(const std::string& rummyValue) {
  return {SEATS, {{"RUMMY", rummyValue}}};
}

// A few client threads, each with its own io_context, for the holders and the attackers.
class ClientPool {
 public:
  // One thread per context means that the handlers of one client never overlap, which LobbyClient
  // needs because it has no locks. The guard is made before the thread, or run() could return at
  // once for want of work.
  explicit ClientPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) mContexts.push_back(std::make_unique<boost::asio::io_context>(1));
    for (auto& context : mContexts) {
      mGuards.emplace_back(context->get_executor());
      mThreads.emplace_back([c = context.get()] { c->run(); });
    }
  }
  ~ClientPool() { stop(); }

  // Client i lives on context i % size(). The loops that start at the thread's number and step by
  // size() rely on this to touch only clients of their own thread.
  boost::asio::io_context& context(std::size_t index) { return *mContexts[index % mContexts.size()]; }
  std::size_t size() const { return mContexts.size(); }

  // Runs `work` on every thread and waits for it.
  void onEach(const std::function<void(std::size_t)>& work) {
    // The posted handlers refer to the caller's work, which stays alive because this call waits
    // for them all. Calling it from a pool thread would wait for itself, and calling it after
    // stop() would wait for handlers that no longer run.
    std::vector<std::future<void>> done;
    for (std::size_t i = 0; i < mContexts.size(); ++i) {
      auto promise = std::make_shared<std::promise<void>>();
      done.push_back(promise->get_future());
      boost::asio::post(*mContexts[i], [&work, i, promise] {
        work(i);
        promise->set_value();
      });
    }
    for (auto& future : done) future.wait();
  }

  // Can run twice, as it does when main stops the pool before the destructor: a joined thread is
  // no longer joinable and is skipped.
  void stop() {
    for (auto& context : mContexts) context->stop();
    for (auto& thread : mThreads) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::vector<std::unique_ptr<boost::asio::io_context>> mContexts;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> mGuards;
  std::vector<std::thread> mThreads;
};

// Users that create a room each and stay in it; each thread sets up a few connections at a time.
struct Holders {
  std::vector<std::unique_ptr<LobbyClient>> clients;
  // Each entry is used by its own pool thread only once setup begins, so it needs no atomic; the
  // fields below are shared with main.
  std::vector<std::size_t> next;     // per thread: the next of its clients to start
  std::atomic<std::size_t> wave{0};  // clients from here on wait for the next wave
  std::atomic<unsigned> seated{0};
  std::atomic<unsigned> failed{0};
};

// Starts the thread's next client, if the wave allows it. With 3 threads, thread 0 takes 0, 3, 6
// up to 99 in a wave of 100, then stops with 102 as its next index, where the second wave picks
// up.
void startHolder(Holders& holders, std::size_t threads, std::size_t thread) {
  const std::size_t index = holders.next[thread];
  if (index >= holders.wave) return;
  holders.next[thread] += threads;
  holders.clients[index]->start("holder");
}

// The attack: every attacker sends the current kind of request at a steady rate and reads every answer.
enum class Attack { NONE, RANDOM_JOIN, LIST };

// The clients' callbacks and timers hold a reference to this object, so it must stay in place
// until they have stopped. Pool threads write the counters while main reads them.
struct Attackers {
  std::vector<std::unique_ptr<LobbyClient>> clients;
  std::atomic<Attack> kind{Attack::NONE};
  std::atomic<unsigned> ready{0};
  std::atomic<unsigned> dropped{0};
  std::atomic<std::uint64_t> answers{0};
  std::atomic<std::uint64_t> answerBytes{0};
};

// Connects `count` attackers, each sending `attackers.kind` `rate` times a second once welcomed.
void startAttackers(Attackers& attackers, ClientPool& pool, unsigned short port, unsigned count,
                    unsigned rate) {
  // Whole microseconds: 90 requests a second give 11111. The range check on --attack-rate keeps
  // the rate above 0.
  const auto interval = std::chrono::microseconds(1000000 / rate);
  for (unsigned i = 0; i < count; ++i) {
    attackers.clients.push_back(std::make_unique<LobbyClient>(
        pool.context(i), port, [&attackers, interval](LobbyClient& client, std::string_view frame) {
          // Counts attackers that never connected as well as those that lost their connection
          // later.
          if (frame.empty()) {
            ++attackers.dropped;
            return;
          }
          // Anything but WELCOME counts as an answer, error replies included.
          if (opcode(frame) != static_cast<std::uint8_t>(ServerOp::WELCOME)) {
            ++attackers.answers;
            attackers.answerBytes += frame.size();
            return;
          }
          ++attackers.ready;
          // The timers start at WELCOME, but while kind is NONE a tick sends nothing. Main sets
          // the kind once the connections are up, so the whole group begins together.
          client.every(interval, [&attackers](LobbyClient& self) {
            switch (attackers.kind.load()) {
              case Attack::NONE:
                return;
              case Attack::RANDOM_JOIN:
                return self.send(randomJoinFrame("5"));
              case Attack::LIST:
                return self.send(roomprotocol::ListRoomsFrame{});
            }
          });
        }));
  }
  // The vector is complete before the first start, and each client is started on its own thread.
  pool.onEach([&](std::size_t thread) {
    for (std::size_t i = thread; i < attackers.clients.size(); i += pool.size())
      attackers.clients[i]->start("attacker");
  });
  // Waits at most 500 * 20 ms = 10 s, then goes on with however many attackers are ready.
  for (int i = 0; i < 500 && attackers.ready + attackers.dropped < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The legitimate player: a random join into the matching room, then leave, again and again, one request
// at a time and well within the rate limit.
class Prober {
 public:
  // The player has a context and thread of its own, so handling the attackers' answers does not
  // queue ahead of its timings. The other methods post their work there; main reads only mErrors
  // directly, which is why it is atomic. The thread starts in the constructor's body, when every
  // member has been initialized.
  explicit Prober(unsigned short port)
      : mClient(mContext, port, [this](LobbyClient&, std::string_view frame) { onFrame(frame); }) {
    mThread = std::thread([this] {
      auto guard = boost::asio::make_work_guard(mContext);
      mContext.run();
    });
  }
  ~Prober() {
    mContext.stop();
    mThread.join();
  }

  bool connect() {
    // Shared ownership lets an answer that arrives after the timeout still find a live promise.
    auto welcomed = std::make_shared<std::promise<bool>>();
    auto future = welcomed->get_future();
    boost::asio::post(mContext, [this, welcomed] {
      mWelcomed = welcomed;
      mClient.start("prober");
    });
    return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready && future.get();
  }

  // `count` random joins, each followed by a leave; their latencies in microseconds, sorted.
  std::vector<double> timeJoins(unsigned count, std::chrono::seconds limit) {
    // Sends at most one join per 25 ms tick, so 40 joins and 40 leaves make 80 requests a second
    // at most. When the time runs out the result is empty, which printJoins reports as no answers
    // in time.
    auto done = std::make_shared<std::promise<std::vector<double>>>();
    auto future = done->get_future();
    boost::asio::post(mContext, [this, count, done] {
      mLatencies.clear();
      mRemaining = count;
      mDone = done;
      mClient.every(std::chrono::milliseconds(25), [this](LobbyClient& client) {
        // A tick is skipped while the last join or its leave is unanswered, so a slow answer
        // delays the next request instead of overlapping it.
        if (mWaiting || mRemaining == 0) return;
        mWaiting = true;
        mSentAt = Clock::now();
        client.send(randomJoinFrame("4"));
      });
    });
    if (future.wait_for(limit) != std::future_status::ready) return {};
    return future.get();
  }

  // One room list request: the answer's size and the milliseconds it took.
  std::pair<std::size_t, double> timeList() {
    // Shares mSentAt with the timed joins, so it must not run while timeJoins does. No answer
    // within 30 s gives zero for both figures.
    auto done = std::make_shared<std::promise<std::pair<std::size_t, double>>>();
    auto future = done->get_future();
    boost::asio::post(mContext, [this, done] {
      mListDone = done;
      mSentAt = Clock::now();
      mClient.send(roomprotocol::ListRoomsFrame{});
    });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {0, 0};
    return future.get();
  }

  unsigned errors() const { return mErrors; }

 private:
  void onFrame(std::string_view frame) {
    // Taken before anything else, so the handling below is not part of the latency. WELCOME
    // arrives before any request was timed, and its value goes unused.
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - mSentAt).count();
    if (frame.empty()) {
      if (mWelcomed) mWelcomed->set_value(false);
      // Dropping the promise after its first use matters, because a second set_value would throw.
      mWelcomed.reset();
      return;
    }
    switch (static_cast<ServerOp>(opcode(frame))) {
      case ServerOp::WELCOME:
        if (mWelcomed) mWelcomed->set_value(true);
        mWelcomed.reset();
        return;
      // The latency ends here, but mWaiting stays set until LEFT, so the next join is sent from
      // outside the room.
      case ServerOp::JOINED:
        mLatencies.push_back(micros);
        mClient.send(roomprotocol::LeaveRoomFrame{});
        return;
      // A refused join completes the attempt without a latency, so the result can hold fewer
      // values than were asked for.
      case ServerOp::ERROR:
        ++mErrors;
        [[fallthrough]];
      case ServerOp::LEFT:
        mWaiting = false;
        if (mRemaining > 0 && --mRemaining == 0 && mDone) {
          std::sort(mLatencies.begin(), mLatencies.end());
          mDone->set_value(mLatencies);
          mDone.reset();
        }
        return;
      case ServerOp::ROOM_LIST:
        if (mListDone) mListDone->set_value({frame.size(), micros / 1000});
        mListDone.reset();
        return;
      default:
        return;
    }
  }

  // Declared before the client, which is built on it and must be destroyed first.
  boost::asio::io_context mContext{1};
  LobbyClient mClient;
  std::thread mThread;
  std::shared_ptr<std::promise<bool>> mWelcomed;
  std::shared_ptr<std::promise<std::vector<double>>> mDone;
  std::shared_ptr<std::promise<std::pair<std::size_t, double>>> mListDone;
  std::vector<double> mLatencies;
  unsigned mRemaining = 0;
  bool mWaiting = false;
  std::atomic<unsigned> mErrors{0};
  Clock::time_point mSentAt;
};

// Expects sorted latencies, as timeJoins returns them. The index is rounded down: of 150 values,
// p50 is number 75 and p99 number 148, counted from 0. The error count is the prober's running
// total, not that of one phase.
void printJoins(const std::string& phase, const std::vector<double>& latencies, unsigned errors) {
  if (latencies.empty()) {
    std::printf("random join, %s: no answers in time\n", phase.c_str());
    return;
  }
  auto at = [&](double fraction) {
    return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(fraction * latencies.size()))];
  };
  std::printf("random join, %s: %zu joins, p50 %.0f us, p99 %.0f us, max %.0f us%s\n", phase.c_str(),
              latencies.size(), at(0.5), at(0.99), latencies.back(), errors ? " (errors seen)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rooms_lobby: random-join latency and the room list with many rooms, under attack"};
  unsigned roomCount = 10000;
  unsigned attackerCount = 60;
  unsigned attackRate = 90;
  unsigned joins = 150;
  unsigned serverThreads = 4;
  unsigned clientThreads = 3;
  std::string server = RUMMY_SERVER_BINARY;
  app.add_option("--rooms", roomCount, "Rooms held open that the player's random join does not match")
      ->capture_default_str()
      ->check(CLI::Range(1u, 100000u));
  app.add_option("--attackers", attackerCount, "Attacking connections")->capture_default_str();
  app.add_option("--attack-rate", attackRate, "Requests per second per attacker (the server allows 100)")
      ->capture_default_str()
      ->check(CLI::Range(1u, 10000u));
  app.add_option("--joins", joins, "Timed random joins per phase")
      ->capture_default_str()
      ->check(CLI::Range(1u, 100000u));
  app.add_option("--server-threads", serverThreads, "Server threads")->capture_default_str();
  app.add_option("--client-threads", clientThreads, "Threads of the holders and attackers")
      ->capture_default_str()
      ->check(CLI::Range(1u, 64u));
  app.add_option("--server", server, "rummy-server binary")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  server::raiseDescriptorLimit();

  // mkdtemp replaces the six X characters in place, so the pattern must be writable and afterwards
  // holds the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "rummy-rooms-lobby-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "error: no temp folder\n");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  int exitCode = 0;
  {
    // Every client comes from one loopback address, hence the high limit per address. Holders send
    // nothing once they are seated, hence the long keepalive times. The enclosing block ends this
    // object before its folder is removed.
    testing::ServerProcess process(server,
                                   {"--data", (folder / "data").string(), "--threads",
                                    std::to_string(serverThreads), "--max-connections-per-address", "1000000",
                                    "--keepalive-default", "3600", "--keepalive-max", "3600"},
                                   folder / "server.log");
    if (!process.error().empty()) {
      std::fprintf(stderr, "error: %s\n", process.error().c_str());
      return 1;
    }
    const unsigned short port = process.port();
    std::printf("machine: %u hardware threads, loopback only; server threads %u\n",
                std::thread::hardware_concurrency(), serverThreads);

    // Declared before the clients, because their sockets and timers must be destroyed before the
    // contexts they use.
    ClientPool pool(clientThreads);
    Holders holders;
    holders.next.resize(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) holders.next[i] = i;
    for (unsigned i = 0; i < roomCount; ++i) {
      const std::size_t thread = i % pool.size();
      holders.clients.push_back(std::make_unique<LobbyClient>(
          pool.context(thread), port, [&, i, thread](LobbyClient& client, std::string_view frame) {
            // Each outcome, good or bad, starts the thread's next client, so failures do not
            // shrink the number of connections being set up.
            if (frame.empty()) {
              ++holders.failed;
              return startHolder(holders, pool.size(), thread);
            }
            switch (static_cast<ServerOp>(opcode(frame))) {
              case ServerOp::WELCOME:
                return client.send(createFrame("hold" + std::to_string(i), "3", i < FAT_ROOMS));
              case ServerOp::JOINED:
                ++holders.seated;
                return startHolder(holders, pool.size(), thread);
              case ServerOp::ERROR:
                ++holders.failed;
                return startHolder(holders, pool.size(), thread);
              default:
                return;
            }
          }));
    }
    // The fat rooms first, so that they are the oldest.
    const auto setupStart = Clock::now();
    // The second wave opens once the first has been seated or has failed. With 50 rooms both waves
    // end at 50, and the second starts nothing.
    for (const std::size_t wave : {std::min<std::size_t>(FAT_ROOMS, roomCount), std::size_t{roomCount}}) {
      holders.wave = wave;
      pool.onEach([&](std::size_t thread) {
        // Seeds 16 chains per thread, 48 connections at a time with 3 threads; the callbacks keep
        // them going.
        for (int inFlight = 0; inFlight < 16; ++inFlight) startHolder(holders, pool.size(), thread);
      });
      // The 120 s run from setupStart, so both waves share them.
      while (holders.seated + holders.failed < wave && Clock::now() - setupStart < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("rooms: %u of %u held open in %.1f s (failed %u), each with %u lobby properties\n",
                holders.seated.load(), roomCount,
                std::chrono::duration<double>(Clock::now() - setupStart).count(), holders.failed.load(),
                PROPERTIES);

    // The one room the player's random join matches is the newest, behind every other.
    std::atomic<bool> hosted{false};
    LobbyClient host(pool.context(0), port, [&](LobbyClient& client, std::string_view frame) {
      if (opcode(frame) == static_cast<std::uint8_t>(ServerOp::WELCOME))
        client.send(createFrame("target", "4", false));
      if (opcode(frame) == static_cast<std::uint8_t>(ServerOp::JOINED)) hosted = true;
    });
    // The client may be used only from its own context, so even its start is posted there.
    boost::asio::post(pool.context(0), [&] { host.start("host"); });
    for (int i = 0; i < 500 && !hosted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    Prober prober(port);
    if (!hosted || !prober.connect()) {
      std::fprintf(stderr, "error: the matching room or the player did not get in\n");
      return 1;
    }
    // Measured before any attacker exists, so this is the answer time of a quiet server holding
    // all the rooms.
    const auto [listBytes, listMillis] = prober.timeList();
    std::printf("room list: one LIST_ROOMS request answered with %zu bytes in %.1f ms\n", listBytes,
                listMillis);
    // Far more than the pace needs: 150 joins take at least about 3.75 s at 25 ms each and are
    // allowed 10 + 30 = 40 s.
    const auto limit = std::chrono::seconds(10 + joins / 5);
    printJoins("no attack", prober.timeJoins(joins, limit), prober.errors());

    struct Phase {
      Attack kind;
      const char* label;
    };
    for (const Phase& phase : {Phase{Attack::RANDOM_JOIN, "random joins matching nothing"},
                               Phase{Attack::LIST, "room list requests"}}) {
      // Fresh attackers for each phase: closing the last phase's drops what they left queued at the server.
      Attackers attackers;
      startAttackers(attackers, pool, port, attackerCount, attackRate);
      attackers.kind = phase.kind;
      const auto start = Clock::now();
      const auto latencies = prober.timeJoins(joins, limit);
      // The attackers' rates below are taken over the time the joins took, as the attack began
      // just before them.
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      printJoins(std::to_string(attackers.ready.load()) + " attackers sending " + phase.label, latencies,
                 prober.errors());
      std::printf("  attackers got %.0f answers/s, %.1f MB/s; %u of them dropped by the server\n",
                  attackers.answers / seconds, attackers.answerBytes / seconds / 1e6,
                  attackers.dropped.load());
      // Only a phase under attack without a single timed join makes the program fail.
      if (latencies.empty()) exitCode = 1;
      pool.onEach([&](std::size_t thread) {
        for (std::size_t i = thread; i < attackers.clients.size(); i += pool.size())
          attackers.clients[i]->close();
      });
      // The aborted handlers still point at these clients, which are destroyed at the end of this
      // pass, so they get time to run first.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The host lives on context 0 and is therefore closed from thread 0.
    pool.onEach([&](std::size_t thread) {
      for (std::size_t i = thread; i < holders.clients.size(); i += pool.size()) holders.clients[i]->close();
      if (thread == 0) host.close();
    });
    // Joins the threads before the host and the holders go out of scope, so no handler runs on a
    // destroyed client.
    pool.stop();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return exitCode;
}
