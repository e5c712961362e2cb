#pragma once
// One room-protocol connection of rooms_lobby: connects, says HELLO, then hands every frame it reads to a
// callback and writes what it is given in order. It lives on one io_context and is used from there only.

#include "room-protocol/RoomFrames.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::bench {

class LobbyClient {
 public:
  // Called for every frame read; a failed connection calls it once with an empty frame.
  using OnFrame = std::function<void(LobbyClient&, std::string_view frame)>;

  LobbyClient(boost::asio::io_context& context, unsigned short port, OnFrame onFrame);

  void start(std::string nickname);
  void send(const roomprotocol::ClientFrame& frame);
  // Calls `tick` every `interval` until the connection closes.
  void every(std::chrono::microseconds interval, std::function<void(LobbyClient&)> tick);
  void close();
  bool open() const { return mOpen; }

 private:
  void readLoop();
  void writeNext();
  void fail();
  void wait();

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> mSocket;
  boost::asio::steady_timer mTimer;
  unsigned short mPort;
  OnFrame mOnFrame;
  std::function<void(LobbyClient&)> mTick;
  std::chrono::microseconds mInterval{0};
  boost::beast::flat_buffer mBuffer;
  std::deque<std::vector<std::uint8_t>> mOut;
  bool mWriting = false;
  bool mOpen = false;
  bool mFailed = false;
};

}  // namespace rummy::bench
