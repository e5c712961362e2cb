// The node's Redis connection against a real redis-server: replies in order, fast failure while Redis is
// down, and the reconnect when it is back.

#include "RedisAddress.h"
#include "RedisClient.h"
#include "support/RedisProcess.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace rummy::redis {
namespace {

using namespace std::chrono_literals;

// Drives one RedisClient against a redis-server started for the test. A single background thread
// runs mContext, so replies complete there while the test body blocks. run() turns the callback
// interface into a blocking call and waitConnected() polls the link's state; the tests use the two
// around stopping, restarting and stalling the server. The work guard keeps mContext running while
// nothing is pending, so the thread can be joined only after the guard is reset. The address test
// at the end needs neither the fixture nor a server.
class RedisClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mRedis.error().empty()) << mRedis.error();
    std::string error;
    auto address = RedisAddress::parse(mRedis.url(), error);
    ASSERT_TRUE(address) << error;
    mClient = RedisClient::create(mContext, *address, {200ms, 50ms});
    mClient->start();
    mThread = std::thread([this] { mContext.run(); });
    ASSERT_TRUE(waitConnected(true));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the client may still be null and
    // the thread not started. The guard must go before the join, or run() would not return.
    if (mClient) mClient->stop();
    mWork.reset();
    if (mThread.joinable()) mThread.join();
  }

  // Blocks until the command's callback fires; an empty result means that no reply came. The
  // callback refers to a promise on this stack frame, and get() waits even after the five-second
  // expectation has failed, so the frame outlives the callback. Call it from a test thread: on
  // mContext's own thread it would wait for itself.
  std::optional<RedisReply> run(std::vector<std::string> arguments) {
    std::promise<std::optional<RedisReply>> answer;
    auto future = answer.get_future();
    mClient->command(std::move(arguments),
                     [&answer](std::optional<RedisReply> reply) { answer.set_value(std::move(reply)); });
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    return future.get();
  }

  // Returns false if the wanted state is not seen within five seconds, so callers have to check
  // the result.
  bool waitConnected(bool wanted) {
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline;) {
      if (mClient->connected() == wanted) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  testing::RedisProcess mRedis;
  // Declared before the guard, the client and the thread, which all use it: members are built in
  // this order and destroyed in reverse.
  boost::asio::io_context mContext;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> mWork{mContext.get_executor()};
  std::shared_ptr<RedisClient> mClient;
  std::thread mThread;
};

TEST_F(RedisClientTest, RepliesOfEveryKindComeBackInTheOrderSent) {
  // The lengths are given because a std::string made from the bare literal would end at the null
  // byte: "k\0ey" is four bytes, and without the 4 the key would be just "k".
  ASSERT_EQ(run({"SET", std::string("k\0ey", 4), std::string("va\0lue", 6)})->text, "OK");
  EXPECT_EQ(run({"GET", std::string("k\0ey", 4)})->text, std::string("va\0lue", 6)) << "binary-safe";
  EXPECT_EQ(run({"GET", "missing"})->type, RedisReply::Type::Nil);
  EXPECT_TRUE(run({"NOSUCHCOMMAND"})->isError());
  // Pipelined: a thousand increments answered one by one, in order.
  std::vector<std::int64_t> seen;
  std::promise<void> done;
  for (int i = 0; i < 1000; ++i) {
    // Callbacks run on the one context thread, so seen needs no lock, and setting the promise at i
    // = 999 hands the vector over to the test thread. INCR takes a missing key as 0, so reply i is
    // i + 1; a missing reply is noted as -1, which equals no expected value.
    mClient->command({"INCR", "counter"}, [&, i](std::optional<RedisReply> reply) {
      seen.push_back(reply ? reply->integer : -1);
      if (i == 999) done.set_value();
    });
  }
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i + 1);
  // The trailing 0 says that the script takes no keys. The Lua table comes back as an integer, a
  // string and a nested array, so elements[2].elements[0] is the 3.
  auto array = run({"EVAL", "return {1, 'two', {3}}", "0"});
  ASSERT_EQ(array->type, RedisReply::Type::Array);
  ASSERT_EQ(array->elements.size(), 3u);
  EXPECT_EQ(array->elements[1].text, "two");
  EXPECT_EQ(array->elements[2].elements[0].integer, 3);
  // By now 1005 commands have been answered: four single ones, the thousand increments and the
  // EVAL.
  EXPECT_GT(mClient->metrics().rttCount.load(), 1000u);
}

TEST_F(RedisClientTest, FailsAtOnceWhileRedisIsDownAndReconnectsWhenItIsBack) {
  mRedis.stop();
  // The client has to notice the lost link first, or the PING below would not test the
  // disconnected state.
  ASSERT_TRUE(waitConnected(false));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(run({"PING"})) << "no reply while down";
  // Half of the 200 ms time-out, so a command that had waited for it would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << "refused at once, not after a time-out";
  ASSERT_TRUE(mRedis.start()) << mRedis.error();
  ASSERT_TRUE(waitConnected(true));
  auto pong = run({"PING"});
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->text, "PONG");
  EXPECT_GE(mClient->metrics().reconnects.load(), 2u);
}

TEST_F(RedisClientTest, AStalledRedisFailsTheCommandAfterTheTimeOut) {
  // DEBUG SLEEP holds the server past the client's 200 ms: the command fails and the link is made anew.
  auto sleeping = std::async(std::launch::async, [this] { return run({"DEBUG", "SLEEP", "0.6"}); });
  EXPECT_FALSE(sleeping.get());
  // Commands sent while Redis still sleeps time out too; once it wakes, a fresh link answers.
  std::optional<RedisReply> pong;
  // Twenty tries with 100 ms between them outlast the 600 ms sleep by a wide margin.
  for (int attempt = 0; attempt < 20 && !pong; ++attempt) {
    pong = run({"PING"});
    if (!pong) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->text, "PONG");
  EXPECT_GE(mClient->metrics().reconnects.load(), 2u);
}

TEST(RedisAddressTest, ParsesTheAddressForms) {
  struct Case {
    std::string url;
    std::string host;
    int port;
    int database;
    std::string password;
  };
  // Parts left out of the URL take defaults: the first row gets port 6379, database 0 and no
  // password. The brackets of an IPv6 host are stripped.
  for (const Case& c : std::vector<Case>{{"redis://10.0.0.2", "10.0.0.2", 6379, 0, ""},
                                         {"redis://cache:6380/2", "cache", 6380, 2, ""},
                                         {"redis://:s3cret@127.0.0.1:7000", "127.0.0.1", 7000, 0, "s3cret"},
                                         {"redis://[::1]:7001/1", "::1", 7001, 1, ""}}) {
    std::string error;
    auto address = RedisAddress::parse(c.url, error);
    ASSERT_TRUE(address) << c.url << ": " << error;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->database, c.database) << c.url;
    EXPECT_EQ(address->password, c.password) << c.url;
    EXPECT_EQ(address->display().find("s3cret"), std::string::npos) << "the password is never shown";
  }
  // In turn: another scheme, no host, port 0, a port above 65535, a database that is no number,
  // and an unclosed bracket.
  for (const std::string bad :
       {"http://x", "redis://", "redis://h:0", "redis://h:70000", "redis://h:1/x", "redis://[::1"}) {
    // A new string for each address, so a message from the previous one cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(RedisAddress::parse(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace rummy::redis
