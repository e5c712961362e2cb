#pragma once
// One user's WebSocket connection, the transport half of a room session: the upgrade, the read loop, the
// frame-rate limit and the byte budget, the handshake and keep-alive deadlines, and the outbound queue that
// rooms deliver into from any thread (the writes they start go to its thread in batches), with the
// slow-consumer close. What a frame asks for is the RoomRequestHandler's part. A connection lives on the
// network thread it was handed to at accept.

#include "HttpMessage.h"
#include "Protocol.h"
#include "RoomRequestHandler.h"
#include "TokenBucket.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boost::system {
class error_code;
}

namespace rummy::server {
struct TcpSocket;
}

namespace rummy::rooms {

class RoomService;
class WriteStarts;

class RoomConnection : public std::enable_shared_from_this<RoomConnection> {
 public:
  using Clock = std::chrono::steady_clock;

  // `rejectCode` non-zero: complete the upgrade only to close at once with that code (a connection limit).
  RoomConnection(server::TcpSocket socket, RoomService& service, std::string remoteAddress,
                 std::uint16_t rejectCode);
  ~RoomConnection();

  void start(server::HttpRequest upgrade);

  // A server frame's bytes; nothing when a field does not fit its length prefix (the limits prevent it).
  static std::shared_ptr<const FrameBytes> encode(const roomprotocol::ServerFrame& frame);

  // Thread-safe: queue a frame for this user; frames are written in the order queued.
  void deliver(std::shared_ptr<const FrameBytes> frame);
  // Thread-safe: queue a room's cached calls for a joiner. They are the room's own frames, bounded by its
  // cache limit, and are written at the joiner's pace: they never count against the send limit.
  void deliverReplay(std::vector<std::shared_ptr<const FrameBytes>> frames);
  void send(const roomprotocol::ServerFrame& frame);
  void sendError(ClientOp request, ErrorCode code, std::string_view message);
  // Thread-safe: send a close frame with `code` and end the session.
  void closeWith(std::uint16_t code, std::string reason);
  // Thread-safe: drop the connection without a close handshake.
  void forceClose();

  bool counted() const { return mRejectCode == 0; }
  const std::string& remoteAddress() const { return mRemoteAddress; }

  // On the connection's thread, for the request handler.
  void closeNow(std::uint16_t code, std::string reason);
  // HELLO was accepted: from now on the keep-alive time applies instead of the handshake time.
  void startKeepAlive();
  void setKeepAlive(std::chrono::seconds keepAlive);
  std::chrono::seconds keepAlive() const { return mKeepAlive; }
  // The next frame is read no sooner than `wait` from now (a room's fan-out budget is in debt).
  void holdReading(Clock::duration wait);
  // No frame is read between the two: a request waits for its answer from the shared lobby, and the
  // user's later frames keep their order behind it.
  void pauseReading() { mPaused = true; }
  void resumeReading();
  bool closed() const { return mClosing || mTerminated; }
  // Runs `work` on the connection's thread: right away when called there, else queued.
  void dispatch(std::function<void()> work);

 private:
  friend class WriteStarts;  // starts the writes that rooms queued

  void readNext();
  void onRead(const boost::system::error_code& ec, std::size_t bytes);
  void armTimer();
  void onTimer();
  void terminate();
  void dropQueue();
  void writeNext();

  // The WebSocket stream, its read buffer and the timers, kept out of this header with Beast and Asio.
  struct Transport;
  std::unique_ptr<Transport> mTransport;
  WriteStarts& mWriteStarts;  // of the connection's thread
  RoomService& mService;
  const std::string mRemoteAddress;
  const std::uint16_t mRejectCode;
  RoomRequestHandler mRequests;

  // Strand state.
  bool mAccepted = false;
  bool mClosing = false;
  bool mTerminated = false;
  bool mPaused = false;
  bool mHandling = false;  // inside the request handler: the read loop goes on by itself
  std::uint16_t mPendingCloseCode = close_code::GOING_AWAY;
  std::string mPendingCloseReason;
  std::chrono::seconds mKeepAlive;
  Clock::time_point mLastActivity;
  Clock::time_point mTimerDeadline;
  Clock::time_point mHoldUntil;
  // The end of the latest hold on reading. Nothing of the user is read while it is held, its pings included,
  // so the keep-alive counts from here when that is later than the last frame.
  Clock::time_point mReadingResumesAt;
  TokenBucket mFrameRate;
  TokenBucket mByteBudget;

  struct Outbound {
    std::shared_ptr<const FrameBytes> frame;
    bool counted;  // against the send limit (replayed calls are not)
  };
  // Moves the frames to the back of the queue.
  void enqueue(std::span<Outbound> frames);

  // Outbound queue, shared with the rooms' callers on other threads: on cache lines of its own (the last
  // members, and the class aligned to lines), so that they do not fight over the lines this thread writes
  // for every frame it reads.
  alignas(64) std::mutex mOutMutex;
  std::deque<Outbound> mOutQueue;
  std::size_t mQueuedBytes = 0;  // counted frames only
  bool mWriting = false;
  bool mOutClosed = false;
};

}  // namespace rummy::rooms
