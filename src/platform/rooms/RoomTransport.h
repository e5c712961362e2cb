#pragma once
// One WebSocket to the room service, as a RoomLink opens it (natively BeastRoomTransport.h, the page's
// WebSocket in the browser build). Messages go out in the order given; a close waits until every queued
// message has gone. Handlers run on the frame loop's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rummy::platform {

struct TransportEnd {
  enum class Stage { Resolve, Connect, Tls, Upgrade, Open };
  Stage stage = Stage::Open;
  std::string error;           // what went wrong, in one line; empty for a close
  bool closeReceived = false;  // the peer sent a close frame; its code and reason follow
  std::uint16_t closeCode = 0;
  std::string closeReason;
  bool closedByUs = false;  // the end is the close that `close()` asked for
  bool tooLarge = false;    // the peer sent a message over MAX_INBOUND_MESSAGE_BYTES
};

class RoomTransport {
 public:
  struct Handlers {
    std::function<void()> opened;
    std::function<void(std::span<const std::uint8_t> message, bool binary)> message;
    std::function<void(const TransportEnd&)> ended;  // once, unless aborted
  };

  // The largest message accepted from the server; a larger one ends the connection.
  static constexpr std::size_t MAX_INBOUND_MESSAGE_BYTES = 4 * 1024 * 1024;

  virtual ~RoomTransport() = default;

  virtual void start() = 0;
  // Queues one binary message; dropped once a close was asked for or the connection ended.
  virtual void send(std::vector<std::uint8_t> message) = 0;
  // Closes with `code` after the queued messages; `ended` reports it with `closedByUs`.
  virtual void close(std::uint16_t code, std::string reason) = 0;
  // No handler is called any more; a close already asked for still completes.
  virtual void detach() = 0;
  // Drops the connection at once; no handler is called any more.
  virtual void abort() = 0;
  // Nothing queued and nothing being written.
  virtual bool idle() const = 0;
};

}  // namespace rummy::platform
