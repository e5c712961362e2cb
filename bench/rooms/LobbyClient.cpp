/*
 * Drives one WebSocket connection through chained asynchronous steps: start() connects, upgrades
 * to /rooms and sends HELLO, then readLoop() re-arms itself after each message and passes the
 * bytes to the callback. Outgoing frames queue in mOut and leave one at a time. Pending handlers
 * hold a bare this, so the object must outlive them, and nothing here locks.
 */
#include "LobbyClient.h"

#include "room-protocol/RoomFrameCodec.h"

namespace rummy::bench {

namespace beast = boost::beast;

LobbyClient::LobbyClient(boost::asio::io_context& context, unsigned short port, OnFrame onFrame)
    : mSocket(context), mTimer(context), mPort(port), mOnFrame(std::move(onFrame)) {}

void LobbyClient::start(std::string nickname) {
  boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), mPort);
  beast::get_lowest_layer(mSocket).async_connect(
      endpoint, [this, nickname = std::move(nickname)](boost::system::error_code ec) {
        if (ec) return fail();
        boost::system::error_code ignored;
        beast::get_lowest_layer(mSocket).set_option(boost::asio::ip::tcp::no_delay(true), ignored);
        mSocket.read_message_max(64 << 20);
        mSocket.async_handshake("127.0.0.1", "/rooms", [this, nickname](beast::error_code handshakeError) {
          if (handshakeError) return fail();
          mSocket.binary(true);
          // send() drops frames while mOpen is false, so this must come before HELLO.
          mOpen = true;
          send(roomprotocol::HelloFrame{roomprotocol::PROTOCOL_VERSION, "v4.0", nickname});
          readLoop();
        });
      });
}

void LobbyClient::readLoop() {
  mSocket.async_read(mBuffer, [this](beast::error_code ec, std::size_t) {
    if (ec) return fail();
    const auto data = mBuffer.cdata();
    mOnFrame(*this, std::string_view(static_cast<const char*>(data.data()), data.size()));
    mBuffer.consume(mBuffer.size());
    // Ten thousand idle connections must not each keep the largest answer they ever read.
    if (mBuffer.capacity() > 4096) mBuffer.shrink_to_fit();
    readLoop();
  });
}

void LobbyClient::send(const roomprotocol::ClientFrame& frame) {
  if (!mOpen) return;
  auto bytes = roomprotocol::encodeFrame(frame);
  if (!bytes) return fail();
  mOut.push_back(std::move(*bytes));
  if (!mWriting) writeNext();
}

void LobbyClient::writeNext() {
  if (mOut.empty() || !mOpen) {
    mWriting = false;
    return;
  }
  mWriting = true;
  // Beast allows one write at a time, and its buffer must stay put until it ends: push_back leaves
  // mOut.front() in place, and only completion pops it.
  mSocket.async_write(boost::asio::buffer(mOut.front()), [this](beast::error_code ec, std::size_t) {
    if (ec) return fail();
    mOut.pop_front();
    writeNext();
  });
}

void LobbyClient::every(std::chrono::microseconds interval, std::function<void(LobbyClient&)> tick) {
  mInterval = interval;
  mTick = std::move(tick);
  mTimer.expires_after(mInterval);
  wait();
}

void LobbyClient::wait() {
  mTimer.async_wait([this](boost::system::error_code ec) {
    if (ec || !mOpen) return;
    mTick(*this);
    // Counting from the last expiry keeps the rate steady: at 25 ms, a tick handled at 27 ms is
    // still followed by one at 50.
    mTimer.expires_at(mTimer.expiry() + mInterval);
    wait();
  });
}

void LobbyClient::fail() {
  mOpen = false;
  mTimer.cancel();
  if (mFailed) return;
  mFailed = true;
  mOnFrame(*this, {});
}

// Setting mFailed first keeps the aborted handlers from reporting a closure the owner asked for.
void LobbyClient::close() {
  mOpen = false;
  mFailed = true;
  mTimer.cancel();
  boost::system::error_code ignored;
  beast::get_lowest_layer(mSocket).close(ignored);
}

}  // namespace rummy::bench
