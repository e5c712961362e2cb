/*
 * Drives one WebSocket client connection as a chain of completion handlers: resolve, connect, a
 * TLS handshake when the stream has that layer, the upgrade, then a read loop beside a write
 * queue. Pending operations hold a shared pointer to the transport, so it lives until they
 * complete even if its owner lets go. Cancelled operations still complete, which is why handlers
 * look at mEnded first. Both finish and abort set that flag, but finish reports the end and abort
 * stays silent. Nothing is locked, so calls have to come from the thread that runs the io_context.
 */
#include "platform/rooms/BeastRoomTransport.h"

#include "platform/rooms/UpgradeReadLimit.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <deque>
#include <optional>
#include <type_traits>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds HANDSHAKE_TIMEOUT{10};  // the upgrade and the closing handshake

// NextLayer is a bare tcp_stream for ws and an ssl_stream around one for wss; the steps that
// differ are chosen at compile time. An instance has to be owned by a shared_ptr, because start
// and the later steps call shared_from_this.
template <class NextLayer>
class WebSocketTransport final : public RoomTransport,
                                 public std::enable_shared_from_this<WebSocketTransport<NextLayer>> {
  static constexpr bool SECURE = !std::is_same_v<NextLayer, beast::tcp_stream>;

 public:
  WebSocketTransport(asio::io_context& context, RoomServerAddress address, Handlers handlers)
      : mAddress(std::move(address)), mHandlers(std::move(handlers)), mResolver(context) {
    if constexpr (SECURE) {
      // A failure to load the system's certificates is not reported here. With verify_peer set, a
      // missing root shows up later as a failed handshake.
      boost::system::error_code ignored;
      mSslContext.emplace(asio::ssl::context::tls_client);
      mSslContext->set_default_verify_paths(ignored);
      mSslContext->set_verify_mode(asio::ssl::verify_peer);
      mWs.emplace(context, *mSslContext);
    } else {
      mWs.emplace(context);
    }
  }

  void start() override {
    mResolver.async_resolve(mAddress.host, mAddress.port,
                            [self = this->shared_from_this()](boost::system::error_code error,
                                                              tcp::resolver::results_type results) {
                              self->onResolved(error, std::move(results));
                            });
  }

  // Messages given before the upgrade wait in the queue until onUpgraded starts writing. After a
  // close request or the end they are dropped without notice.
  void send(std::vector<std::uint8_t> message) override {
    if (mEnded || mCloseRequested) return;
    mQueue.push_back(std::move(message));
    if (mOpen && !mWriting) writeNext();
  }

  void close(std::uint16_t code, std::string reason) override {
    if (mEnded || mCloseRequested) return;
    // Before the upgrade there is no WebSocket to close, so the attempt is aborted and the ended
    // handler is not called.
    if (!mOpen) {
      abort();
      return;
    }
    mCloseRequested = true;
    // Beast keeps the reason in a string of fixed capacity, so the text has to fit a close frame
    // before it gets here.
    mCloseReason = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    if (!mWriting) startClose();
  }

  // The connection carries on, including queued writes and a requested close, but nothing is
  // reported any more.
  void detach() override { mHandlers = {}; }

  void abort() override {
    if (mEnded) return;
    // Set before the socket is closed, so that the operations this cancels find the flag and
    // return.
    mEnded = true;
    mHandlers = {};
    mResolver.cancel();
    beast::get_lowest_layer(*mWs).close();
  }

  // An empty queue means the last message was handed to the socket, not that the server has
  // received it.
  bool idle() const override { return !mWriting && mQueue.empty(); }

 private:
  void onResolved(boost::system::error_code error, tcp::resolver::results_type results) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Resolve, error);
    beast::get_lowest_layer(*mWs).async_connect(
        results,
        [self = this->shared_from_this()](boost::system::error_code connectError, const tcp::endpoint&) {
          self->onConnected(connectError);
        });
  }

  void onConnected(boost::system::error_code error) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Connect, error);
    boost::system::error_code ignored;
    // Without this small frames could be held back to be merged with later ones. A failure costs
    // only latency, so it is ignored.
    beast::get_lowest_layer(*mWs).socket().set_option(tcp::no_delay(true), ignored);
    if constexpr (SECURE) {
      auto& tls = mWs->next_layer().next_layer();
      // The server needs the name in the first TLS message to pick the right certificate, and Asio
      // does not send it by itself, so it is set before the handshake.
      if (!SSL_set_tlsext_host_name(tls.native_handle(), mAddress.host.c_str()))
        return finish(TransportEnd::Stage::Tls, boost::system::error_code(static_cast<int>(::ERR_get_error()),
                                                                          asio::error::get_ssl_category()));
      // verify_peer alone checks the certificate chain; this also compares the certificate with
      // the host, or a valid one for another host would pass.
      tls.set_verify_callback(asio::ssl::host_name_verification(mAddress.host));
      tls.async_handshake(asio::ssl::stream_base::client,
                          [self = this->shared_from_this()](boost::system::error_code tlsError) {
                            if (self->mEnded) return;
                            if (tlsError) return self->finish(TransportEnd::Stage::Tls, tlsError);
                            self->upgrade();
                          });
    } else {
      upgrade();
    }
  }

  void upgrade() {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = HANDSHAKE_TIMEOUT;
    timeouts.idle_timeout = websocket::stream_base::none();  // the room client keeps its own pings
    timeouts.keep_alive_pings = false;
    mWs->set_option(timeouts);
    mWs->set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, "rummy-room-client");
    }));
    // A longer message makes the read fail with message_too_big, which finish reports as tooLarge.
    mWs->read_message_max(MAX_INBOUND_MESSAGE_BYTES);
    mWs->async_handshake(
        mAddress.hostHeader(), mAddress.path,
        [self = this->shared_from_this()](boost::system::error_code error) { self->onUpgraded(error); });
  }

  void onUpgraded(boost::system::error_code error) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Upgrade, error);
    mWs->next_layer().lift();
    mWs->binary(true);
    // Set before the handler runs, so a send made inside it starts writing at once.
    mOpen = true;
    // A copy: the handler may drop this transport's handlers (abort) while it runs.
    if (auto opened = mHandlers.opened) opened();
    if (mEnded) return;
    // Beast allows one write at a time, so the queue is started here only if the handler's own
    // send has not done so.
    if (!mWriting && !mQueue.empty()) writeNext();
    readNext();
  }

  void readNext() {
    mWs->async_read(mReadBuffer, [self = this->shared_from_this()](boost::system::error_code error,
                                                                   std::size_t) { self->onRead(error); });
  }

  void onRead(boost::system::error_code error) {
    if (mEnded) return;
    if (error) return finish(TransportEnd::Stage::Open, error);
    auto data = mReadBuffer.data();
    // The span points into mReadBuffer and holds until the consume below; a handler that keeps the
    // message has to copy it.
    std::span<const std::uint8_t> message(static_cast<const std::uint8_t*>(data.data()), data.size());
    if (auto handler = mHandlers.message) handler(message, mWs->got_binary());
    if (mEnded) return;
    // Without this the next message would be appended to this one.
    mReadBuffer.consume(mReadBuffer.size());
    readNext();
  }

  void writeNext() {
    mWriting = true;
    // The buffer refers to the queue's front without copying it. The entry stays there until
    // onWritten pops it, and push_back on a deque does not move it.
    mWs->async_write(asio::buffer(mQueue.front()),
                     [self = this->shared_from_this()](boost::system::error_code error, std::size_t) {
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
    // The read loop is still pending here. Whichever of the read and the close completes first
    // calls finish, and the other returns on mEnded.
    mWs->async_close(mCloseReason, [self = this->shared_from_this()](boost::system::error_code error) {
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
    end.closedByUs = mClosing;
    end.tooLarge = error == websocket::error::message_too_big;
    // A code other than none means the server sent a close frame with a status. It is read before
    // the socket is closed.
    if (stage == TransportEnd::Stage::Open && mWs->reason().code != websocket::close_code::none) {
      end.closeReceived = true;
      end.closeCode = static_cast<std::uint16_t>(mWs->reason().code);
      end.closeReason = std::string(mWs->reason().reason.c_str());
    }
    // Moved out first, so mHandlers is already empty while the ended handler runs.
    auto handlers = std::move(mHandlers);
    mHandlers = {};
    beast::get_lowest_layer(*mWs).close();
    if (handlers.ended) handlers.ended(end);
  }

  RoomServerAddress mAddress;
  Handlers mHandlers;
  std::optional<asio::ssl::context> mSslContext;  // before the stream, which refers to it; TLS only
  tcp::resolver mResolver;
  std::optional<websocket::stream<UpgradeReadLimit<NextLayer>>> mWs;
  beast::flat_buffer mReadBuffer;
  std::deque<std::vector<std::uint8_t>> mQueue;
  websocket::close_reason mCloseReason;
  bool mOpen = false;
  bool mWriting = false;
  // Set when the close is asked for and refuses further sends; mClosing follows when the closing
  // handshake starts.
  bool mCloseRequested = false;
  bool mClosing = false;
  bool mEnded = false;
};

}  // namespace

std::shared_ptr<RoomTransport> openBeastRoomTransport(asio::io_context& context,
                                                      const RoomServerAddress& address,
                                                      RoomTransport::Handlers handlers) {
  if (address.secure)
    return std::make_shared<WebSocketTransport<beast::ssl_stream<beast::tcp_stream>>>(context, address,
                                                                                      std::move(handlers));
  return std::make_shared<WebSocketTransport<beast::tcp_stream>>(context, address, std::move(handlers));
}

}  // namespace rummy::platform
