#pragma once
// One connection to Redis for a whole node, on hiredis's asynchronous API: commands are pipelined, each
// answered through its callback in the order sent. The client connects at `start`, notices a dropped or
// stalled link (a reply later than the command time-out) and reconnects on its own; while it is down every
// command fails at once, so that callers answer their users instead of waiting.
//
// Thread-safe: `command` may be called from any thread. Callbacks run on the client's strand and must not
// block; a caller with its own strand posts onto it.

#include "RedisAddress.h"
#include "RedisMetrics.h"
#include "RedisReply.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct redisAsyncContext;

namespace rummy::redis {

class RedisClient : public std::enable_shared_from_this<RedisClient> {
 public:
  using Clock = std::chrono::steady_clock;
  // Nothing when no reply came: Redis down, the link dropped, or the time-out passed.
  using Callback = std::function<void(std::optional<RedisReply>)>;

  struct Settings {
    std::chrono::milliseconds commandTimeout{1000};
    std::chrono::milliseconds reconnectDelay{250};
  };

  static std::shared_ptr<RedisClient> create(boost::asio::io_context& context, RedisAddress address,
                                             Settings settings);
  static std::shared_ptr<RedisClient> create(boost::asio::io_context& context, RedisAddress address) {
    return create(context, std::move(address), Settings{});
  }
  ~RedisClient();

  void start();
  // Drops the connection (pending callbacks get nothing) and stops reconnecting.
  void stop();

  void command(std::vector<std::string> arguments, Callback callback);
  bool connected() const { return mConnected.load(); }
  // Runs on the strand after each successful connect, before any command queued after it.
  void setOnConnected(std::function<void()> onConnected);

  const RedisMetrics& metrics() const { return mMetrics; }
  const RedisAddress& address() const { return mAddress; }

 private:
  struct Pending;

  RedisClient(boost::asio::io_context& context, RedisAddress address, Settings settings);
  void connect();
  void onConnect(int status);
  void onDisconnect();
  void scheduleReconnect();
  void send(std::vector<std::string> arguments, Callback callback);
  void watch();
  void dropLink(const char* why);
  static void onReplyThunk(redisAsyncContext* context, void* reply, void* data);

  const RedisAddress mAddress;
  const Settings mSettings;
  boost::asio::strand<boost::asio::io_context::executor_type> mStrand;
  boost::asio::steady_timer mReconnectTimer;
  boost::asio::steady_timer mWatchTimer;
  RedisMetrics mMetrics;
  std::atomic<bool> mConnected{false};

  // Strand state.
  redisAsyncContext* mContext = nullptr;
  bool mStopped = false;
  bool mLoggedDown = false;
  std::deque<Clock::time_point> mSentAt;  // of the commands not yet answered, oldest first
  std::function<void()> mOnConnected;
};

}  // namespace rummy::redis
