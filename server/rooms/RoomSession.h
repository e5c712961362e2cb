#pragma once
// One user's WebSocket connection: the HELLO handshake, frame parsing and validation, the keep-alive and
// rate limits, and the outbound queue that rooms deliver into from their strands.

#include "HttpService.h"
#include "Protocol.h"
#include "RoomDirectory.h"
#include "WireFormat.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::rooms {

class RoomService;

class RoomSession : public std::enable_shared_from_this<RoomSession> {
 public:
  // `rejectCode` non-zero: complete the upgrade only to close at once with that code (a connection limit).
  RoomSession(boost::asio::ip::tcp::socket socket, RoomService& service, std::string remoteAddress,
              std::uint16_t rejectCode);
  ~RoomSession();

  void start(server::HttpRequest upgrade);

  // Thread-safe: queue a frame for this user; frames are written in the order queued.
  void deliver(std::shared_ptr<const std::string> frame);
  // Thread-safe: queue a room's cached calls for a joiner. They are the room's own frames, bounded by its
  // cache limit, and are written at the joiner's pace: they never count against the send limit.
  void deliverReplay(std::vector<std::shared_ptr<const std::string>> frames);
  void deliverError(ClientOp request, ErrorCode code, std::string_view message);
  // Thread-safe: send a close frame with `code` and end the session.
  void closeWith(std::uint16_t code, std::string reason);
  // Thread-safe: drop the connection without a close handshake.
  void forceClose();

  bool counted() const { return mRejectCode == 0; }
  const std::string& remoteAddress() const { return mRemoteAddress; }

 private:
  using Clock = std::chrono::steady_clock;

  void readNext();
  void onRead(boost::beast::error_code ec, std::size_t bytes);
  void handleFrame(std::string_view frame);
  void handleHello(FrameReader& in);
  void handleRoomRequest(ClientOp op, FrameReader& in);
  void handleRpc(FrameReader& in);
  bool takeToken();
  bool readRoomSettings(FrameReader& in, RoomSettings& settings, ClientOp op);
  bool checkName(const std::string& name, ClientOp op);
  bool checkProperties(const Properties& properties, ClientOp op);
  void enterRoom(ClientOp op, Admission admission);
  void armTimer();
  void onTimer();
  void closeOnStrand(std::uint16_t code, std::string reason);
  void terminate();
  void writeNext();
  void send(FrameWriter& frame);

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> mSocket;
  boost::beast::flat_buffer mReadBuffer;
  boost::asio::steady_timer mTimer;
  RoomService& mService;
  const std::string mRemoteAddress;
  const std::uint16_t mRejectCode;

  // Strand state.
  bool mAccepted = false;
  bool mHello = false;
  bool mClosing = false;
  bool mTerminated = false;
  std::uint16_t mPendingCloseCode = close_code::GOING_AWAY;
  std::string mPendingCloseReason;
  std::string mAppVersion;
  std::string mNickname;
  std::shared_ptr<Room> mRoom;
  std::chrono::seconds mKeepAlive;
  Clock::time_point mLastActivity;
  Clock::time_point mTimerDeadline;
  double mTokens = 0;
  Clock::time_point mTokensAt;

  struct Outbound {
    std::shared_ptr<const std::string> frame;
    bool counted;  // against the send limit (replayed calls are not)
  };
  void enqueue(std::vector<Outbound> frames);

  // Outbound queue, shared with the rooms' strands.
  std::mutex mOutMutex;
  std::deque<Outbound> mOutQueue;
  std::size_t mQueuedBytes = 0;  // counted frames only
  bool mWriting = false;
  bool mOutClosed = false;
};

}  // namespace rummy::rooms
