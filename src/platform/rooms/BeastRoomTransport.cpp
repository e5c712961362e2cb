/*
 * Runs one WebSocket connection to a room server: resolve, connect, upgrade, then a read loop
 * beside a queue of outgoing messages. Each step starts the next from its completion handler, and
 * those handlers hold a shared pointer that keeps the transport alive while work is pending.
 * Failures and a completed close meet in `finish`, which reports the end once; `abort` ends
 * silently. Both set `mEnded`, which late completions check before doing more. There is no
 * locking, so calls and handlers must not run concurrently.
 */
#include "platform/rooms/BeastRoomTransport.h"

#include "platform/net/ByteStream.h"
#include "platform/rooms/UpgradeReadLimit.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds HANDSHAKE_TIMEOUT{10};  // the upgrade and the closing handshake

// Every connection checks the system's certificate store afresh.
std::shared_ptr<asio::ssl::context> makeTlsContext() {
  // If the default paths cannot be loaded, no issuer is known and `verify_peer` makes the
  // handshake fail, so the ignored error surfaces there as a TLS failure.
  auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  boost::system::error_code ignored;
  tls->set_default_verify_paths(ignored);
  tls->set_verify_mode(asio::ssl::verify_peer);
  return tls;
}

std::unique_ptr<ByteStream> makeByteStream(asio::io_context& context, const RoomServerAddress& address) {
  if (address.secure) return makeTlsByteStream(context, makeTlsContext(), address.host);
  return makePlainByteStream(context);
}

// One WebSocket stream type for ws and wss alike: what differs lies in the ByteStream underneath.
class WebSocketTransport final : public RoomTransport,
                                 public std::enable_shared_from_this<WebSocketTransport> {
 public:
  // `mAddress` is declared before `mWs`, so the byte stream is made from the stored address, not
  // from the moved parameter.
  WebSocketTransport(asio::io_context& context, RoomServerAddress address, Handlers handlers)
      : mAddress(std::move(address)),
        mHandlers(std::move(handlers)),
        mResolver(context),
        mWs(context.get_executor(), makeByteStream(context, mAddress)) {}

  void start() override {
    // `shared_from_this` needs a shared owner, so this cannot be called from the constructor.
    mResolver.async_resolve(
        mAddress.host, mAddress.port,
        [self = shared_from_this()](boost::system::error_code error, tcp::resolver::results_type results) {
          self->onResolved(error, std::move(results));
        });
  }

  void send(std::vector<std::uint8_t> message) override {
    // Once closing has been asked for, new messages are dropped.
    if (mEnded || mCloseRequested) return;
    mQueue.push_back(std::move(message));
    // A WebSocket stream takes one write at a time. Of two messages sent before the upgrade,
    // `onUpgraded` writes the first, and `onWritten` pops it and writes the second.
    if (mOpen && !mWriting) writeNext();
  }

  void close(std::uint16_t code, std::string reason) override {
    if (mEnded || mCloseRequested) return;
    // Without a finished upgrade there is no closing handshake to perform. This path goes through
    // `abort`, so `ended` is not called.
    if (!mOpen) {
      abort();
      return;
    }
    mCloseRequested = true;
    mCloseReason = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    // With a write under way the close waits; `onWritten` starts it when the queue is empty.
    if (!mWriting) startClose();
  }

  // Only silences the transport: unlike `abort`, it leaves the connection, queued writes and a
  // requested close running.
  void detach() override { mHandlers = {}; }

  void abort() override {
    if (mEnded) return;
    // Set first, so that the completions of the operations cancelled below return without
    // reporting anything.
    mEnded = true;
    mHandlers = {};
    mResolver.cancel();
    bytes().close();
  }

  bool idle() const override { return !mWriting && mQueue.empty(); }

 private:
  // Steps down from the WebSocket through the read limit and the async adapter to the plain or TLS
  // stream.
  ByteStream& bytes() { return mWs.next_layer().next_layer().bytes(); }

  void onResolved(boost::system::error_code error, tcp::resolver::results_type results) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Resolve, error);
    bytes().connect({results.begin(), results.end()},
                    [self = shared_from_this()](ByteStream::Stage stage, boost::system::error_code error) {
                      if (self->mEnded) return;
                      if (error)
                        return self->finish(stage == ByteStream::Stage::Tls ? TransportEnd::Stage::Tls
                                                                            : TransportEnd::Stage::Connect,
                                            error);
                      self->upgrade();
                    });
  }

  void upgrade() {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = HANDSHAKE_TIMEOUT;
    timeouts.idle_timeout = websocket::stream_base::none();  // the room client keeps its own pings
    timeouts.keep_alive_pings = false;
    mWs.set_option(timeouts);
    mWs.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, "rummy-room-client");
    }));
    // A longer message fails the read with `message_too_big`, which `finish` passes on as
    // `tooLarge`.
    mWs.read_message_max(MAX_INBOUND_MESSAGE_BYTES);
    mWs.async_handshake(
        mAddress.hostHeader(), mAddress.path,
        [self = shared_from_this()](boost::system::error_code error) { self->onUpgraded(error); });
  }

  void onUpgraded(boost::system::error_code error) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Upgrade, error);
    mWs.next_layer().lift();
    mWs.binary(true);
    // Set before the handler runs, so a `send` from inside `opened` starts writing at once; the
    // `mWriting` check below then avoids a second, overlapping write.
    mOpen = true;
    // A copy: the handler may drop this transport's handlers (abort) while it runs.
    if (auto opened = mHandlers.opened) opened();
    if (mEnded) return;
    if (!mWriting && !mQueue.empty()) writeNext();
    readNext();
  }

  void readNext() {
    mWs.async_read(mReadBuffer, [self = shared_from_this()](boost::system::error_code error, std::size_t) {
      self->onRead(error);
    });
  }

  void onRead(boost::system::error_code error) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Open, error);
    auto data = mReadBuffer.data();
    // The span points into `mReadBuffer`, so a handler that wants the bytes later must copy them.
    std::span<const std::uint8_t> message(static_cast<const std::uint8_t*>(data.data()), data.size());
    if (auto handler = mHandlers.message) handler(message, mWs.got_binary());
    if (mEnded) return;
    // Reads append to the buffer; without this the next message would arrive behind the old one.
    mReadBuffer.consume(mReadBuffer.size());
    readNext();
  }

  void writeNext() {
    mWriting = true;
    // The buffer only refers to the front message, which therefore stays queued until written.
    // Appending to a deque leaves its existing elements in place, so `send` may add more
    // meanwhile.
    mWs.async_write(asio::buffer(mQueue.front()),
                    [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                      self->onWritten(error);
                    });
  }

  void onWritten(boost::system::error_code error) {
    mWriting = false;
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Open, error);
    mQueue.pop_front();
    if (!mQueue.empty()) {
      writeNext();
    } else if (mCloseRequested) {
      startClose();
    }
  }

  void startClose() {
    mClosing = true;
    // The pending read can end because of the close too. Whichever completion runs first reports
    // the end, and the other finds `mEnded` set.
    mWs.async_close(mCloseReason, [self = shared_from_this()](boost::system::error_code error) {
      if (self->mEnded) return;
      self->finish(TransportEnd::Stage::Open, error);
    });
  }

  void finish(TransportEnd::Stage stage, boost::system::error_code error) {
    if (mEnded) return;
    mEnded = true;
    TransportEnd end;
    end.stage = stage;
    if (error) end.error = error.message();
    // `mClosing` rather than `mCloseRequested`: a connection lost while the close still waits for
    // queued writes does not count as closed by us.
    end.closedByUs = mClosing;
    end.tooLarge = error == websocket::error::message_too_big;
    // The code stays `none` unless the peer sent a close frame carrying one. A frame with 1000
    // gives `closeReceived` true and `closeCode` 1000.
    if (stage == TransportEnd::Stage::Open && mWs.reason().code != websocket::close_code::none) {
      end.closeReceived = true;
      end.closeCode = static_cast<std::uint16_t>(mWs.reason().code);
      end.closeReason = std::string(mWs.reason().reason.c_str());
    }
    // Taken out first, so the callback runs from a local copy when the transport has already let
    // go of its handlers and socket. The explicit reset matters because a moved-from
    // `std::function` may still hold its target.
    auto handlers = std::move(mHandlers);
    mHandlers = {};
    bytes().close();
    if (handlers.ended) handlers.ended(end);
  }

  RoomServerAddress mAddress;
  Handlers mHandlers;
  tcp::resolver mResolver;
  websocket::stream<UpgradeReadLimit<AsyncByteStream>> mWs;
  beast::flat_buffer mReadBuffer;
  std::deque<std::vector<std::uint8_t>> mQueue;
  websocket::close_reason mCloseReason;
  bool mOpen = false;
  bool mWriting = false;
  bool mCloseRequested = false;
  bool mClosing = false;
  // Never reset: an ended transport cannot be started again.
  bool mEnded = false;
};

}  // namespace

std::shared_ptr<RoomTransport> openBeastRoomTransport(asio::io_context& context,
                                                      const RoomServerAddress& address,
                                                      RoomTransport::Handlers handlers) {
  // Returned idle: nothing is resolved or connected until the caller invokes `start`.
  return std::make_shared<WebSocketTransport>(context, address, std::move(handlers));
}

}  // namespace rummy::platform
