#include "RoomConnection.h"

#include "BeastHttpMessage.h"
#include "RoomService.h"
#include "TcpSocket.h"
#include "WriteStarts.h"
#include "room-protocol/RoomFrameCodec.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>

namespace rummy::rooms {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A peer that has not completed the close by then has its socket shut by forceClose.
constexpr auto CLOSE_HANDSHAKE_TIME = std::chrono::seconds(2);

// A limit of `rate` per second with bursts of twice that; 0 means none.
TokenBucket bucketOf(double rate) {
  return TokenBucket(rate, 2.0 * rate);
}

}  // namespace

struct RoomConnection::Transport {
  explicit Transport(boost::asio::ip::tcp::socket tcp)
      : socket(std::move(tcp)), timer(socket.get_executor()), holdTimer(socket.get_executor()) {}

  websocket::stream<boost::asio::ip::tcp::socket> socket;
  beast::flat_buffer readBuffer;
  boost::asio::steady_timer timer;
  boost::asio::steady_timer holdTimer;
};

RoomConnection::RoomConnection(server::TcpSocket socket, RoomService& service, std::string remoteAddress,
                               std::uint16_t rejectCode)
    : mTransport(std::make_unique<Transport>(std::move(socket.socket))),
      mWriteStarts(WriteStarts::of(mTransport->socket.get_executor())),
      mService(service),
      mRemoteAddress(std::move(remoteAddress)),
      mRejectCode(rejectCode),
      mRequests(*this, service),
      mKeepAlive(service.limits().keepAliveDefaultSeconds),
      mFrameRate(bucketOf(service.limits().rateLimit)),
      mByteBudget(bucketOf(static_cast<double>(service.limits().senderBytesPerSecond))) {
  mTransport->socket.read_message_max(service.limits().maxFrameBytes);
  mTransport->socket.auto_fragment(false);
  mTransport->socket.binary(true);
  mTransport->socket.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "rummy-server"); }));
}

RoomConnection::~RoomConnection() {
  // The session counts as ended only here, once the last pending handler and the last room or
  // caller have let go of their shared pointers.
  mService.sessionEnded(*this);
}

void RoomConnection::start(server::HttpRequest upgrade) {
  boost::asio::dispatch(
      mTransport->socket.get_executor(), [self = shared_from_this(), upgrade = std::move(upgrade)]() mutable {
        self->mWriteStarts.knowOwnExecutor(self->mTransport->socket.get_executor());
        // Any frame or WebSocket ping counts as a sign of life.
        self->mTransport->socket.control_callback(
            [weak = std::weak_ptr<RoomConnection>(self)](websocket::frame_type, beast::string_view) {
              if (auto connection = weak.lock()) connection->mLastActivity = Clock::now();
            });
        self->mLastActivity = Clock::now();
        self->mTimerDeadline =
            self->mLastActivity + std::chrono::seconds(self->mService.limits().handshakeTimeoutSeconds);
        self->armTimer();
        auto request = std::make_shared<server::BeastRequest>(server::toBeast(upgrade));
        self->mTransport->socket.async_accept(*request, [self, request](beast::error_code ec) {
          if (ec) {
            self->terminate();
            return;
          }
          self->mAccepted = true;
          if (self->mClosing) {
            // A close was asked for while the upgrade was being answered.
            self->mClosing = false;
            self->closeNow(self->mPendingCloseCode, std::move(self->mPendingCloseReason));
            return;
          }
          if (self->mRejectCode != 0) {
            self->closeNow(self->mRejectCode, self->mRejectCode == close_code::SERVER_FULL
                                                  ? "the server holds its maximum of connections"
                                                  : "too many connections from this address");
            return;
          }
          self->readNext();
        });
      });
}

void RoomConnection::dispatch(std::function<void()> work) {
  boost::asio::dispatch(mTransport->socket.get_executor(), std::move(work));
}

// ---- reading ---------------------------------------------------------------------------------------------

void RoomConnection::readNext() {
  const auto now = Clock::now();
  // Over its byte budget, or holding a room's fan-out in debt: the sender waits, its peers do not.
  const auto resume = std::max(mHoldUntil, now + mByteBudget.debt(now));
  if (resume > now) {
    mReadingResumesAt = resume;
    mTransport->holdTimer.expires_at(resume);
    mTransport->holdTimer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec || self->mClosing || self->mTerminated) return;
      self->mHoldUntil = {};
      self->readNext();
    });
    return;
  }
  mTransport->socket.async_read(
      mTransport->readBuffer,
      [self = shared_from_this()](beast::error_code ec, std::size_t bytes) { self->onRead(ec, bytes); });
}

void RoomConnection::holdReading(Clock::duration wait) {
  // A hold can be lengthened but not shortened: with 500 ms left, a new wait of 200 ms changes
  // nothing. It takes effect at the next readNext.
  if (wait > Clock::duration::zero()) mHoldUntil = std::max(mHoldUntil, Clock::now() + wait);
}

void RoomConnection::onRead(const boost::system::error_code& ec, std::size_t bytes) {
  if (ec) {
    // An oversized frame: Beast has already sent 1009 and torn the connection down.
    if (ec == websocket::error::message_too_big) ++mService.metrics().rejectedOversize;
    terminate();
    return;
  }
  if (mClosing) return;
  const auto now = Clock::now();
  mLastActivity = now;
  auto& metrics = mService.metrics();
  metrics.messagesIn.add(1);
  metrics.bytesIn.add(bytes);
  if (!mTransport->socket.got_binary()) {
    ++metrics.rejectedText;
    closeNow(close_code::UNSUPPORTED_DATA, "frames are binary");
    return;
  }
  if (!mFrameRate.tryTake(1.0, now)) {
    ++metrics.rejectedRate;
    closeNow(close_code::RATE_LIMITED, "message rate over the limit");
    return;
  }
  mByteBudget.charge(static_cast<double>(bytes), now);
  const auto data = mTransport->readBuffer.cdata();
  mHandling = true;
  {
    const WriteStarts::Round round(mWriteStarts);
    mRequests.handle(std::span(static_cast<const std::uint8_t*>(data.data()), data.size()));
  }
  mHandling = false;
  mTransport->readBuffer.consume(mTransport->readBuffer.size());
  // A burst of large frames must not pin a large buffer on an idle connection.
  if (mTransport->readBuffer.capacity() > 4096) mTransport->readBuffer.shrink_to_fit();
  if (!mClosing && !mPaused) readNext();
}

void RoomConnection::resumeReading() {
  if (!mPaused) return;
  mPaused = false;
  // During handling it is enough to clear mPaused, since onRead checks it afterwards.
  if (!mHandling && !mClosing && !mTerminated) readNext();
}

// ---- timers ----------------------------------------------------------------------------------------------

void RoomConnection::startKeepAlive() {
  // The wait for the handshake is still pending and is left alone. When it fires, onTimer sees the
  // new deadline: with a handshake limit of 10 s and a keep-alive of 60 s, it wakes at 10 and arms
  // itself again.
  mTimerDeadline = mLastActivity + mKeepAlive;
}

void RoomConnection::setKeepAlive(std::chrono::seconds keepAlive) {
  mKeepAlive = keepAlive;
  mTimerDeadline = mLastActivity + mKeepAlive;
  // The new deadline may be earlier than the pending wait, so the timer has to be set again here.
  armTimer();
}

// One timer serves the handshake deadline, the keep-alive and the close handshake. It wakes at the
// deadline and moves it on if the user was heard from meanwhile, so a busy connection never touches it.
void RoomConnection::armTimer() {
  mTransport->timer.expires_at(mTimerDeadline);
  mTransport->timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec) self->onTimer();
  });
}

void RoomConnection::onTimer() {
  if (mTerminated) return;
  const auto now = Clock::now();
  if (now < mTimerDeadline) {
    armTimer();  // re-armed by SET_KEEPALIVE while this wait was pending
    return;
  }
  // Tested before the greeting and the keep-alive, because during a close the deadline belongs to
  // the close handshake.
  if (mClosing) {
    forceClose();
    return;
  }
  if (!mRequests.greeted()) {
    ++mService.metrics().rejectedHandshake;
    closeNow(close_code::HANDSHAKE_TIMEOUT, "no HELLO in time");
    return;
  }
  // With a keep-alive of 60 s, a last frame at second 100 and reading held until 130, the user
  // expires at 190 and not at 160.
  const auto deadline = std::max(mLastActivity, mReadingResumesAt) + mKeepAlive;
  if (now < deadline) {
    mTimerDeadline = deadline;
    armTimer();
    return;
  }
  ++mService.metrics().keepAliveExpired;
  // The cause has to be given before the close, because terminate later reports a plain
  // disconnect.
  mRequests.gone(LeaveCause::KEEPALIVE_EXPIRED);
  closeNow(close_code::KEEPALIVE_EXPIRED, "keep-alive expired");
}

// ---- closing ---------------------------------------------------------------------------------------------

void RoomConnection::closeWith(std::uint16_t code, std::string reason) {
  boost::asio::post(mTransport->socket.get_executor(),
                    [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
                      self->closeNow(code, std::move(reason));
                    });
}

void RoomConnection::closeNow(std::uint16_t code, std::string reason) {
  if (mClosing || mTerminated) return;
  mClosing = true;
  mTransport->holdTimer.cancel();
  dropQueue();
  if (!mAccepted) {  // the upgrade finishes first and then closes
    mPendingCloseCode = code;
    mPendingCloseReason = std::move(reason);
    return;
  }
  mTimerDeadline = Clock::now() + CLOSE_HANDSHAKE_TIME;
  armTimer();
  websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
  // No read is pending any more (the frame loop stopped at the close), so the session ends here: when the
  // peer has answered the close, or the connection failed, or the close timer dropped it.
  mTransport->socket.async_close(why, [self = shared_from_this()](beast::error_code) { self->terminate(); });
}

void RoomConnection::forceClose() {
  boost::asio::post(mTransport->socket.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    beast::get_lowest_layer(self->mTransport->socket)
        .shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(self->mTransport->socket).close(ignored);
  });
}

// The read loop ended: leave the room (others see "disconnected" unless a cause was given before) and let
// the pending operations finish so that the last reference goes.
void RoomConnection::terminate() {
  if (mTerminated) return;
  mTerminated = true;
  mRequests.gone(LeaveCause::DISCONNECTED);
  mTransport->timer.cancel();
  mTransport->holdTimer.cancel();
  dropQueue();
  boost::system::error_code ignored;
  beast::get_lowest_layer(mTransport->socket).close(ignored);
}

// The frame being written stays alive in its handler; the rest is dropped and nothing more is queued.
void RoomConnection::dropQueue() {
  std::lock_guard lock(mOutMutex);
  mOutClosed = true;
  // With A, B and C queued and A being written, only A remains. mQueuedBytes is not adjusted,
  // since enqueue returns before using it once mOutClosed is set.
  if (mWriting && !mOutQueue.empty()) {
    mOutQueue.erase(mOutQueue.begin() + 1, mOutQueue.end());
  } else {
    mOutQueue.clear();
  }
}

// ---- writing ---------------------------------------------------------------------------------------------

std::shared_ptr<const FrameBytes> RoomConnection::encode(const roomprotocol::ServerFrame& frame) {
  auto bytes = roomprotocol::encodeFrame(frame);
  // A frame that cannot be encoded gives null, which send drops silently. Otherwise the bytes are
  // immutable and can be shared by the queues of many receivers.
  if (!bytes) return nullptr;
  return std::make_shared<const FrameBytes>(std::move(*bytes));
}

void RoomConnection::send(const roomprotocol::ServerFrame& frame) {
  if (auto bytes = encode(frame)) deliver(std::move(bytes));
}

void RoomConnection::sendError(ClientOp request, ErrorCode code, std::string_view message) {
  ++mService.metrics().errorsSent;
  send(roomprotocol::ErrorFrame{static_cast<std::uint8_t>(request), static_cast<std::uint16_t>(code),
                                std::string(message)});
}

void RoomConnection::deliver(std::shared_ptr<const FrameBytes> frame) {
  Outbound one{std::move(frame), true};
  enqueue(std::span(&one, 1));
}

void RoomConnection::deliverReplay(std::vector<std::shared_ptr<const FrameBytes>> frames) {
  std::vector<Outbound> replay;
  replay.reserve(frames.size());
  // Replayed frames are not counted against the queue limit, so a large cache alone does not get a
  // newcomer dropped as too slow.
  for (auto& frame : frames) replay.push_back({std::move(frame), false});
  enqueue(replay);
}

void RoomConnection::enqueue(std::span<Outbound> frames) {
  bool startWriting = false;
  bool tooSlow = false;
  {
    std::lock_guard lock(mOutMutex);
    if (mOutClosed) return;
    for (auto& out : frames) {
      if (out.counted) mQueuedBytes += out.frame->size();
      mOutQueue.push_back(std::move(out));
    }
    if (mQueuedBytes > mService.limits().maxQueuedBytes) {
      tooSlow = true;
    } else if (!mWriting) {
      mWriting = true;
      startWriting = true;
    }
  }
  if (tooSlow) {
    ++mService.metrics().droppedSlow;
    closeWith(close_code::SLOW_CONSUMER, "outbound queue over the limit");
  } else if (startWriting) {
    mWriteStarts.add(shared_from_this(), mTransport->socket.get_executor());
  }
}

// The frame being written stays at the front of the queue until its write completes (dropQueue keeps it),
// so the write refers to it there: no count of the frame is taken on this thread, whose cache line the
// sending thread owns.
void RoomConnection::writeNext() {
  const FrameBytes* frame = nullptr;
  {
    std::lock_guard lock(mOutMutex);
    if (mOutQueue.empty() || mTerminated) {
      mWriting = false;
      return;
    }
    frame = mOutQueue.front().frame.get();
  }
  mTransport->socket.async_write(
      boost::asio::buffer(*frame), [self = shared_from_this(), frame](beast::error_code ec, std::size_t) {
        std::size_t bytes = 0;
        {
          std::lock_guard lock(self->mOutMutex);
          if (!self->mOutQueue.empty() && self->mOutQueue.front().frame.get() == frame) {
            bytes = frame->size();
            if (self->mOutQueue.front().counted) self->mQueuedBytes -= bytes;
            self->mOutQueue.pop_front();
          }
          if (ec) {
            self->mOutQueue.clear();
            self->mOutClosed = true;
            self->mWriting = false;
            return;
          }
        }
        auto& metrics = self->mService.metrics();
        metrics.messagesOut.add(1);
        metrics.bytesOut.add(bytes);
        self->writeNext();
      });
}

}  // namespace rummy::rooms
