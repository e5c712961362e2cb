#include "LoadDriver.h"

#include "room-protocol/RoomFrameCodec.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <random>
#include <span>
#include <thread>

namespace rummy::bench {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t HISTOGRAM_MICROS =
    LATENCY_CEILING_MICROS;  // 1 µs buckets up to 200 ms, then one overflow bucket
const std::string CALL_NAME = "tick";

// The steady clock serves because sender and receiver live in this one process; the value means
// nothing outside it.
std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A frame that cannot be encoded becomes an empty string.
std::string frameBytes(const roomprotocol::ClientFrame& frame) {
  const auto bytes = roomprotocol::encodeFrame(frame);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// An RPC frame to the others, its arguments the send time (opaque to the server).
std::string callFrame() {
  // Sent as the raw bytes of the integer in this machine's order; onCall() copies them back the
  // same way.
  const std::int64_t sent = nowNanos();
  const auto* time = reinterpret_cast<const std::uint8_t*>(&sent);
  return frameBytes(roomprotocol::RpcFrame{static_cast<std::uint8_t>(roomprotocol::RpcTarget::OTHERS),
                                           CALL_NAME, std::vector<std::uint8_t>(time, time + sizeof sent)});
}

}  // namespace

struct User;

// Once its thread runs, everything here except the two atomics is touched on that thread alone, so
// there are no locks.
struct LoadDriver::Worker {
  Worker(const LoadConfig& config, std::atomic<unsigned>& ready, std::atomic<unsigned>& failed)
      : mConfig(config), mReady(&ready), mFailed(&failed), mHistogram(HISTOGRAM_MICROS + 1) {}

  void run() {
    // Keeps run() from returning while no operation is pending, for instance before traffic
    // starts; stop() has to stop the context explicitly.
    auto guard = boost::asio::make_work_guard(mContext);
    mContext.run();
  }
  void startNext();
  void record(std::int64_t sentNanos) {
    if (!mMeasuring) return;
    // Whole microseconds, cut down: 1,234,567 ns falls into bucket 1234. Times at or above the
    // ceiling share the last bucket, which is why the histogram has one element more.
    const auto micros = static_cast<std::size_t>(std::max<std::int64_t>(0, (nowNanos() - sentNanos) / 1000));
    ++mHistogram[std::min(micros, HISTOGRAM_MICROS)];
    ++mDelivered;
  }

  const LoadConfig& mConfig;
  std::atomic<unsigned>* mReady;
  std::atomic<unsigned>* mFailed;
  boost::asio::io_context mContext{1};
  // Declared after mContext, so the users' sockets and timers are destroyed before the context
  // they belong to.
  std::vector<std::unique_ptr<User>> mUsers;
  // Index of the first user not yet started; equal to the number of users when none is waiting.
  std::size_t mNextToStart = 0;
  bool mMeasuring = false;
  bool mTraffic = false;
  std::vector<std::uint32_t> mHistogram;
  std::uint64_t mDelivered = 0;
  std::thread mThread;
  std::mt19937 mRandom{12345};
};

// One connection with its timer and write queue. The handlers capture a bare this, so a user must
// stay at its address and live until its worker's thread has been joined.
struct User {
  User(LoadDriver::Worker& worker, unsigned table)
      : mWorker(worker), mSocket(worker.mContext), mTimer(worker.mContext), mTable(table) {}

  void start() {
    boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), mWorker.mConfig.port);
    auto& socket = beast::get_lowest_layer(mSocket);
    boost::system::error_code opened;
    socket.open(boost::asio::ip::tcp::v4(), opened);
    if (opened) return fail();
    if (mWorker.mConfig.sourceAddress != "127.0.0.1") {
      // The port is picked at connect, for the whole address pair, not at bind.
      const int on = 1;
      // Has to be set before bind, or bind would already choose the port.
      setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
      boost::system::error_code bound;
      socket.bind({boost::asio::ip::make_address(mWorker.mConfig.sourceAddress), 0}, bound);
      if (bound) return fail();
    }
    socket.async_connect(endpoint, [this](boost::system::error_code ec) {
      if (ec) return fail();
      boost::system::error_code ignored;
      // Without it TCP may hold small frames back to merge them, and that wait would show up in
      // the latencies.
      beast::get_lowest_layer(mSocket).set_option(boost::asio::ip::tcp::no_delay(true), ignored);
      mSocket.auto_fragment(false);
      mSocket.async_handshake("127.0.0.1", "/rooms", [this](beast::error_code handshakeError) {
        if (handshakeError) return fail();
        mSocket.binary(true);
        readLoop();
        // An echo has no rooms to join, so the finished handshake already counts as seated.
        if (mWorker.mConfig.mode == LoadMode::ECHO) return seated();
        send(frameBytes(roomprotocol::HelloFrame{roomprotocol::PROTOCOL_VERSION, "load", "bot"}));
      });
    });
  }

  // mDone lets a user count once, as failed or as seated. Either way the next user is started, so
  // one failure does not break the chain of connects.
  void fail() {
    if (mDone) return;
    mDone = true;
    ++*mWorker.mFailed;
    mWorker.startNext();
  }

  void seated() {
    mDone = true;
    ++*mWorker.mReady;
    if (mWorker.mTraffic) startTraffic();  // joined while the others already send
    mWorker.startNext();
  }

  // One read at a time, the buffer emptied before the next. An error ends the loop and counts as a
  // failure only if the user was not seated yet.
  void readLoop() {
    mSocket.async_read(mBuffer, [this](beast::error_code ec, std::size_t) {
      if (ec) {
        if (!mDone) fail();
        return;
      }
      const auto data = mBuffer.cdata();
      onFrame(static_cast<const unsigned char*>(data.data()), data.size());
      mBuffer.consume(mBuffer.size());
      readLoop();
    });
  }

  // In ECHO mode our own client frame comes back, so it is decoded as one. Otherwise the replies
  // drive the login: welcome leads to the join request, joined to seated(), and calls from the
  // others go to onCall(). Messages that do not decode are skipped.
  void onFrame(const unsigned char* bytes, std::size_t size) {
    using namespace roomprotocol;
    const std::span<const std::uint8_t> message(bytes, size);
    std::string error;
    if (mWorker.mConfig.mode == LoadMode::ECHO) {  // our own call, echoed
      auto echoed = decodeClientFrame(message, error);
      if (echoed && std::holds_alternative<RpcFrame>(*echoed)) onCall(std::get<RpcFrame>(*echoed).arguments);
      return;
    }
    auto frame = decodeServerFrame(message, error);
    if (!frame) return;
    if (std::holds_alternative<WelcomeFrame>(*frame)) {  // sit at table mTable
      const WireRoomOptions options{
          static_cast<std::uint8_t>(mWorker.mConfig.seats), room_flag::OPEN | room_flag::VISIBLE, {}, {}};
      // The users of a table build the same room name from prefix and table number, and so meet in
      // one room.
      send(frameBytes(JoinOrCreateRoomFrame{mWorker.mConfig.tablePrefix + std::to_string(mTable), options}));
    } else if (std::holds_alternative<JoinedFrame>(*frame)) {
      seated();
    } else if (std::holds_alternative<ErrorFrame>(*frame)) {
      fail();
    } else if (const auto* call = std::get_if<RpcEventFrame>(&*frame)) {
      onCall(call->arguments);
    }
  }

  // The arguments are our send time.
  void onCall(const std::vector<std::uint8_t>& arguments) {
    std::int64_t sent;
    if (arguments.size() < sizeof sent) return;
    // Copied instead of cast, because the bytes need not be aligned for a 64-bit integer.
    std::memcpy(&sent, arguments.data(), sizeof sent);
    mWorker.record(sent);
    // Outside GAME mode an arriving call triggers the next one. In ECHO mode each call returns
    // once, so the number in flight stays at the window.
    if (mWorker.mConfig.mode != LoadMode::GAME && mWorker.mTraffic) send(callFrame());
  }

  void startTraffic() {
    if (mWorker.mConfig.mode == LoadMode::GAME) {
      const auto interval = mWorker.mConfig.interval;
      // A random first delay spreads the users over one interval, for example 0 to 999 ms at 1000
      // ms, so they do not all send at once. The interval must be at least 1 ms.
      std::uniform_int_distribution<long long> phase(0, interval.count() - 1);
      mTimer.expires_after(std::chrono::milliseconds(phase(mWorker.mRandom)));
      tick();
    } else {
      for (unsigned i = 0; i < mWorker.mConfig.window; ++i) send(callFrame());
    }
  }

  void tick() {
    mTimer.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      send(callFrame());
      // Counted from the planned time, not from now, so delays do not add up: with 100 ms, a tick
      // due at 500 that runs at 507 is followed by one due at 600.
      mTimer.expires_at(mTimer.expiry() + mWorker.mConfig.interval);
      tick();
    });
  }

  // A stream allows one write at a time, so frames queue here and writeNext() sends them in order.
  void send(std::string frame) {
    mOut.push_back(std::move(frame));
    if (!mWriting) writeNext();
  }

  void writeNext() {
    if (mOut.empty()) {
      mWriting = false;
      return;
    }
    mWriting = true;
    // The write uses the string in the queue, which is therefore removed only in the handler;
    // push_back on a deque leaves the front element where it is.
    mSocket.async_write(boost::asio::buffer(mOut.front()), [this](beast::error_code ec, std::size_t) {
      if (ec) return;
      mOut.pop_front();
      writeNext();
    });
  }

  void shutdown() {
    boost::system::error_code ignored;
    mTimer.cancel();
    beast::get_lowest_layer(mSocket).close(ignored);
  }

  LoadDriver::Worker& mWorker;
  websocket::stream<boost::asio::ip::tcp::socket> mSocket;
  boost::asio::steady_timer mTimer;
  beast::flat_buffer mBuffer;
  std::deque<std::string> mOut;
  bool mWriting = false;
  bool mDone = false;
  unsigned mTable;
};

// Each call starts at most one user, and that user calls again when seated or failed. With none
// left the chain simply ends.
void LoadDriver::Worker::startNext() {
  if (mNextToStart < mUsers.size()) mUsers[mNextToStart++]->start();
}

LoadDriver::LoadDriver(const LoadConfig& config) : mConfig(config) {
  mTotalUsers = config.tables * config.seats;
  mTables = config.tables;
  // At least one worker, since the table number is taken modulo their count below.
  for (unsigned i = 0; i < std::max(1u, config.clientThreads); ++i) {
    mWorkers.push_back(std::make_unique<Worker>(mConfig, mReady, mFailed));
  }
  // Whole tables per worker, so a table's users share nothing across threads on the client side.
  for (unsigned table = 0; table < config.tables; ++table) {
    // With 4 workers, table 5 goes to worker 1; addTables() must keep to the same rule.
    Worker& worker = *mWorkers[table % mWorkers.size()];
    for (unsigned seat = 0; seat < config.seats; ++seat)
      worker.mUsers.push_back(std::make_unique<User>(worker, table));
  }
}

LoadDriver::~LoadDriver() {
  stop();
}

bool LoadDriver::connectAll(std::chrono::seconds limit) {
  for (auto& worker : mWorkers) {
    // Posted before the thread exists and run as soon as it starts. Each call begins its own
    // chain, so a worker has up to connectsInFlight connects open at once.
    boost::asio::post(worker->mContext, [w = worker.get()] {
      for (unsigned i = 0; i < w->mConfig.connectsInFlight; ++i) w->startNext();
    });
    worker->mThread = std::thread([w = worker.get()] { w->run(); });
  }
  return waitSeated(limit);
}

// Returns early once every user is seated or failed, and true only if all are seated. The counters
// cover the driver's whole life, so one failure also makes later calls return false.
bool LoadDriver::waitSeated(std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (mReady + mFailed < mTotalUsers && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return mReady == mTotalUsers;
}

bool LoadDriver::addTables(unsigned count, std::chrono::seconds limit) {
  const unsigned first = mTables;
  mTables += count;
  mTotalUsers += count * mConfig.seats;
  for (std::size_t w = 0; w < mWorkers.size(); ++w) {
    boost::asio::post(mWorkers[w]->mContext, [this, w, first, count, worker = mWorkers[w].get()] {
      // The worker's start chain ran dry with its earlier users: the new ones start it again.
      const bool idle = worker->mNextToStart == worker->mUsers.size();
      for (unsigned table = first; table < first + count; ++table) {
        if (table % mWorkers.size() != w) continue;
        for (unsigned seat = 0; seat < mConfig.seats; ++seat)
          worker->mUsers.push_back(std::make_unique<User>(*worker, table));
      }
      // Otherwise the chains still running reach the new users by themselves, and more would
      // exceed connectsInFlight.
      if (idle)
        for (unsigned i = 0; i < mConfig.connectsInFlight; ++i) worker->startNext();
    });
  }
  return waitSeated(limit);
}

void LoadDriver::startTraffic() {
  for (auto& worker : mWorkers) {
    boost::asio::post(worker->mContext, [w = worker.get()] {
      // Set before the users start, on the worker's thread; users seated later see it and start
      // their own traffic.
      w->mTraffic = true;
      for (auto& user : w->mUsers) user->startTraffic();
    });
  }
}

void LoadDriver::startMeasuring() {
  mMeasureStart = Clock::now();
  for (auto& worker : mWorkers) {
    boost::asio::post(worker->mContext, [w = worker.get()] {
      // Clears what an earlier measurement left, so measuring can be repeated on the same
      // connections.
      std::fill(w->mHistogram.begin(), w->mHistogram.end(), 0);
      w->mDelivered = 0;
      w->mMeasuring = true;
    });
  }
}

LoadStats LoadDriver::stopMeasuring() {
  std::vector<std::uint64_t> histogram(HISTOGRAM_MICROS + 1);
  LoadStats stats;
  for (auto& worker : mWorkers) {
    std::promise<void> done;
    // Runs on the worker's thread while the caller waits, one worker after another. That makes the
    // references to locals valid and the sums free of races, but the threads must be running or
    // the wait would not end.
    boost::asio::post(worker->mContext, [&, w = worker.get()] {
      w->mMeasuring = false;
      for (std::size_t i = 0; i < histogram.size(); ++i) histogram[i] += w->mHistogram[i];
      stats.delivered += w->mDelivered;
      done.set_value();
    });
    done.get_future().wait();
  }
  stats.seconds = std::chrono::duration<double>(Clock::now() - mMeasureStart).count();
  if (stats.delivered > 0) {
    stats.p50Micros = percentileMicros(histogram, 0.50);
    stats.p99Micros = percentileMicros(histogram, 0.99);
    stats.maxMicros = percentileMicros(histogram, 1.0);
  }
  stats.histogram = std::move(histogram);
  return stats;
}

double percentileMicros(const std::vector<std::uint64_t>& histogram, double fraction) {
  std::uint64_t total = 0;
  for (auto count : histogram) total += count;
  if (total == 0) return 0;
  // The number of samples to pass over: with counts 1, 2, 1 and fraction 0.5 it is 2; the running
  // sum is 1, then 3, so the result is bucket 1. An empty histogram has already returned 0.
  const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < histogram.size(); ++i) {
    seen += histogram[i];
    if (seen > wanted) return static_cast<double>(i);
  }
  return static_cast<double>(histogram.size() - 1);
}

void LoadDriver::stop() {
  for (auto& worker : mWorkers) {
    // Skips workers never started or already joined, so a second call, such as the destructor's,
    // does nothing.
    if (!worker->mThread.joinable()) continue;
    boost::asio::post(worker->mContext, [w = worker.get()] {
      for (auto& user : w->mUsers) user->shutdown();
      w->mContext.stop();
    });
    // After this no handler of the worker can run, so its users may be destroyed.
    worker->mThread.join();
  }
}

}  // namespace rummy::bench
