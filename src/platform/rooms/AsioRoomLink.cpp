/*
 * Provides the room code with its transport, timers, deferred calls and a bounded wait, all on one
 * io_context. Timer and posted callbacks run only while that context is run or polled, which
 * runUntil does itself for as long as it waits.
 */
#include "platform/rooms/AsioRoomLink.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/core/Engine.h"
#include "platform/rooms/BeastRoomTransport.h"
#include "platform/rooms/RoomClient.h"

namespace rummy::platform {

namespace {

class AsioRoomTimer : public RoomTimer {
 public:
  explicit AsioRoomTimer(boost::asio::io_context& context) : mTimer(context) {}
  ~AsioRoomTimer() override { mTimer.cancel(); }

  void start(std::chrono::milliseconds delay, std::function<void()> due) override {
    // Setting a new expiry cancels a wait still pending, whose handler then gets an error and
    // skips its callback, so a restart replaces the earlier delay.
    mTimer.expires_after(delay);
    mTimer.async_wait([due = std::move(due)](boost::system::error_code error) {
      if (!error && due) due();
    });
  }
  void cancel() override { mTimer.cancel(); }

 private:
  boost::asio::steady_timer mTimer;
};

}  // namespace

std::shared_ptr<RoomTransport> AsioRoomLink::openTransport(const RoomServerAddress& address,
                                                           RoomTransport::Handlers handlers) {
  return openBeastRoomTransport(mContext, address, std::move(handlers));
}

std::unique_ptr<RoomTimer> AsioRoomLink::makeTimer() {
  return std::make_unique<AsioRoomTimer>(mContext);
}

void AsioRoomLink::post(std::function<void()> callback) {
  boost::asio::post(mContext, std::move(callback));
}

void AsioRoomLink::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Returning does not mean that done became true: the limit may have passed, or the context may
  // have stopped, as it does when it runs out of work.
  while (!done() && !mContext.stopped() && std::chrono::steady_clock::now() < deadline) {
    // Runs one ready handler, or else waits up to 1 ms for one, so that done and the deadline are
    // checked again between handlers without spinning.
    if (mContext.poll_one() == 0) mContext.run_one_for(std::chrono::milliseconds(1));
  }
}

std::unique_ptr<RoomLink> makeRoomLink(Engine& engine) {
  return std::make_unique<AsioRoomLink>(engine.io());
}

RoomClient::RoomClient(boost::asio::io_context& context)
    : RoomClient(std::make_unique<AsioRoomLink>(context)) {}

}  // namespace rummy::platform
