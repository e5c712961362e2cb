/*
 * Keeps one hiredis connection alive and carries commands over it, with the link's state touched
 * on a single strand. A command travels from `command` through `send` into hiredis and comes back
 * in `onReplyThunk`, which hands a copy of the reply to the caller. `mSentAt` runs parallel to
 * hiredis's own queue of unanswered commands, and `watch` drops the link when its oldest entry
 * grows too old. A failed connect, a lost link and a dropped one all end in `scheduleReconnect`,
 * which leads back to `connect` until `stop`.
 */
#include "RedisClient.h"

#include "AsioHiredisAdapter.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <cstdio>

namespace rummy::redis {
namespace {

// With a time-out of 1000 ms, a stalled command is noticed roughly 1000 to 1050 ms after it was
// sent.
constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(50);

// Copies nested arrays by recursion. Strings are taken by length, so zero bytes inside a value
// survive; a reply type without a case here becomes Nil.
RedisReply copyOf(const redisReply& reply) {
  RedisReply out;
  switch (reply.type) {
    case REDIS_REPLY_INTEGER:
      out.type = RedisReply::Type::Integer;
      out.integer = reply.integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      out.type = RedisReply::Type::Text;
      out.text.assign(reply.str, reply.len);
      break;
    case REDIS_REPLY_ERROR:
      out.type = RedisReply::Type::Error;
      out.text.assign(reply.str, reply.len);
      break;
    case REDIS_REPLY_ARRAY:
      out.type = RedisReply::Type::Array;
      out.elements.reserve(reply.elements);
      for (std::size_t i = 0; i < reply.elements; ++i) out.elements.push_back(copyOf(*reply.element[i]));
      break;
    default:
      out.type = RedisReply::Type::Nil;
      break;
  }
  return out;
}

RedisClient* clientOf(const redisAsyncContext* context) {
  return static_cast<RedisClient*>(context->data);
}

}  // namespace

// Travels through hiredis as the raw data pointer of one command. The client is held weakly, so a
// command in flight doesn't keep it alive.
struct RedisClient::Pending {
  std::weak_ptr<RedisClient> client;
  Callback callback;
};

// The constructor is private, out of reach of make_shared, hence the plain new. The shared_ptr has
// to exist before `start`, which calls shared_from_this.
std::shared_ptr<RedisClient> RedisClient::create(boost::asio::io_context& context, RedisAddress address,
                                                 Settings settings) {
  return std::shared_ptr<RedisClient>(new RedisClient(context, std::move(address), settings));
}

// Both timers are built on the strand, so their handlers never run at the same time as other work
// on the link.
RedisClient::RedisClient(boost::asio::io_context& context, RedisAddress address, Settings settings)
    : mAddress(std::move(address)),
      mSettings(settings),
      mStrand(boost::asio::make_strand(context)),
      mReconnectTimer(mStrand),
      mWatchTimer(mStrand) {}

// `stop` has run by now (it is what gives the last reference back), or the context was never made.
RedisClient::~RedisClient() = default;

// A stopped client can't be started again: `mStopped` stays set, and both calls return at once.
void RedisClient::start() {
  boost::asio::dispatch(mStrand, [self = shared_from_this()] {
    self->connect();
    self->watch();
  });
}

void RedisClient::stop() {
  boost::asio::dispatch(mStrand, [self = shared_from_this()] {
    // Set before the link is dropped, because `dropLink` ends in `scheduleReconnect`, which would
    // otherwise arm the timer again.
    self->mStopped = true;
    self->mReconnectTimer.cancel();
    self->mWatchTimer.cancel();
    if (self->mContext != nullptr) self->dropLink(nullptr);
  });
}

// A hook set while the link is already up is not run at once; it waits for the next connect.
void RedisClient::setOnConnected(std::function<void()> onConnected) {
  boost::asio::dispatch(mStrand, [self = shared_from_this(), onConnected = std::move(onConnected)]() mutable {
    self->mOnConnected = std::move(onConnected);
  });
}

// ---- the link --------------------------------------------------------------------------------------------

void RedisClient::connect() {
  // A context exists from the start of an attempt, not just once connected, so this also prevents
  // a second attempt beside a running one.
  if (mStopped || mContext != nullptr) return;
  redisAsyncContext* context = redisAsyncConnect(mAddress.host.c_str(), mAddress.port);
  if (context == nullptr || context->err) {
    // One warning per outage: the flag silences the repeated attempts until a connect succeeds.
    if (!mLoggedDown) {
      std::fprintf(stderr, "warning: redis %s: %s\n", mAddress.display().c_str(),
                   context != nullptr ? context->errstr : "out of memory");
      mLoggedDown = true;
    }
    if (context != nullptr) redisAsyncFree(context);
    scheduleReconnect();
    return;
  }
  // A raw pointer that hiredis keeps, which is why `dropLink` clears it before freeing the
  // context.
  context->data = this;
  attachToAsio(context, mStrand);
  redisAsyncSetConnectCallback(context, [](const redisAsyncContext* c, int status) {
    if (RedisClient* client = clientOf(c)) client->onConnect(status);
  });
  redisAsyncSetDisconnectCallback(context, [](const redisAsyncContext* c, int) {
    if (RedisClient* client = clientOf(c)) client->onDisconnect();
  });
  mContext = context;
}

// Called by hiredis inside its own handling: on failure it frees the context right after this returns.
void RedisClient::onConnect(int status) {
  if (status != REDIS_OK) {
    if (!mLoggedDown && mContext != nullptr) {
      std::fprintf(stderr, "warning: redis %s: %s\n", mAddress.display().c_str(), mContext->errstr);
      mLoggedDown = true;
    }
    // hiredis runs the disconnect callback only for a context that had connected, so a failed
    // attempt has to forget the context and schedule the retry here.
    mContext = nullptr;
    mSentAt.clear();
    scheduleReconnect();
    return;
  }
  std::fprintf(stderr, "info: redis %s connected\n", mAddress.display().c_str());
  mLoggedDown = false;
  // Counts the first connect too, not just those after a loss.
  ++mMetrics.reconnects;
  if (!mAddress.password.empty())
    send({"AUTH", mAddress.password}, [](std::optional<RedisReply> reply) {
      if (reply && reply->isError()) std::fprintf(stderr, "error: redis refused the password\n");
    });
  if (mAddress.database != 0) send({"SELECT", std::to_string(mAddress.database)}, nullptr);
  mConnected = true;
  mMetrics.up = 1;
  if (mOnConnected) mOnConnected();
}

// The link is gone (hiredis frees the context after this returns; the pending callbacks got no reply).
void RedisClient::onDisconnect() {
  if (!mLoggedDown && !mStopped) {
    std::fprintf(stderr, "warning: redis %s: connection lost\n", mAddress.display().c_str());
    mLoggedDown = true;
  }
  mContext = nullptr;
  mConnected = false;
  mMetrics.up = 0;
  mSentAt.clear();
  scheduleReconnect();
}

void RedisClient::scheduleReconnect() {
  mConnected = false;
  mMetrics.up = 0;
  if (mStopped) return;
  // Setting a new expiry cancels a wait still pending, so at most one reconnect is on its way. The
  // cancelled handler gets an error code and does nothing.
  mReconnectTimer.expires_after(mSettings.reconnectDelay);
  mReconnectTimer.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    if (auto self = weak.lock(); self && !ec) self->connect();
  });
}

// A reply later than the time-out means a stalled Redis or link: the connection is dropped, every pending
// command fails, and a fresh connection is tried.
void RedisClient::watch() {
  if (mStopped) return;
  // Replies come in the order sent, so the front is the oldest command and the only one that needs
  // checking.
  if (mContext != nullptr && !mSentAt.empty() && Clock::now() - mSentAt.front() > mSettings.commandTimeout)
    dropLink("no reply in time");
  mWatchTimer.expires_after(WATCH_INTERVAL);
  mWatchTimer.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    if (auto self = weak.lock(); self && !ec) self->watch();
  });
}

// On the strand, outside hiredis's own handling.
void RedisClient::dropLink(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "warning: redis %s: %s\n", mAddress.display().c_str(), why);
  mLoggedDown = why != nullptr;
  // The members are reset before the free, because the free runs the pending callbacks. One that
  // sends a new command then finds no context and fails at once, instead of using a context that
  // is being torn down.
  redisAsyncContext* context = mContext;
  mContext = nullptr;
  mConnected = false;
  mMetrics.up = 0;
  // Free calls every pending callback without a reply; the disconnect callback finds no client.
  context->data = nullptr;
  redisAsyncFree(context);
  mSentAt.clear();
  scheduleReconnect();
}

// ---- commands --------------------------------------------------------------------------------------------

void RedisClient::command(std::vector<std::string> arguments, Callback callback) {
  // On the strand, dispatch runs the work inline, so with the link down the callback may run
  // before this returns. From elsewhere the work is queued to the strand.
  boost::asio::dispatch(mStrand, [self = shared_from_this(), arguments = std::move(arguments),
                                  callback = std::move(callback)]() mutable {
    self->send(std::move(arguments), std::move(callback));
  });
}

void RedisClient::send(std::vector<std::string> arguments, Callback callback) {
  ++mMetrics.commands;
  if (mContext == nullptr || !mConnected) {
    ++mMetrics.failures;
    if (callback) callback(std::nullopt);
    return;
  }
  // Pointers with lengths let arguments hold spaces and zero bytes. They point into `arguments`,
  // which is enough because hiredis formats the command into its own buffer before the call
  // returns.
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  argv.reserve(arguments.size());
  lengths.reserve(arguments.size());
  for (const auto& argument : arguments) {
    argv.push_back(argument.data());
    lengths.push_back(argument.size());
  }
  auto* pending = new Pending{weak_from_this(), std::move(callback)};
  // hiredis refuses commands on a context that is disconnecting or being freed, for example from a
  // callback run during the teardown. It won't call the thunk then, so `pending` is deleted here
  // and the caller answered directly.
  if (redisAsyncCommandArgv(mContext, &RedisClient::onReplyThunk, pending, static_cast<int>(argv.size()),
                            argv.data(), lengths.data()) != REDIS_OK) {
    ++mMetrics.failures;
    Callback failed = std::move(pending->callback);
    delete pending;
    if (failed) failed(std::nullopt);
    return;
  }
  // Added only for an accepted command, to match the one entry `onReplyThunk` takes off.
  mSentAt.push_back(Clock::now());
}

// Every command's callback comes here exactly once: with its reply, or without one when the context is
// freed first.
void RedisClient::onReplyThunk(redisAsyncContext*, void* reply, void* data) {
  // Takes back ownership of what `send` allocated, so it is freed on every way out.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto self = pending->client.lock();
  std::optional<RedisReply> copy;
  // hiredis frees its reply after this callback, so the caller gets a copy.
  if (reply != nullptr) copy = copyOf(*static_cast<redisReply*>(reply));
  if (self) {
    if (!self->mSentAt.empty()) {
      // An error reply is still a round trip; only a missing reply counts as a failure.
      if (copy) self->mMetrics.recordRoundTrip(Clock::now() - self->mSentAt.front());
      self->mSentAt.pop_front();
    }
    if (!copy) ++self->mMetrics.failures;
  }
  // Runs even when the client is already gone, so the caller still gets its answer.
  if (pending->callback) pending->callback(std::move(copy));
}

}  // namespace rummy::redis
