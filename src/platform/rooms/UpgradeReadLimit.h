// A stream layer that reads one byte at a time until switched off, used below the WebSocket stream while
// the server's answer to the upgrade is read. Beast's parser, handed the answer's headers and the first
// bytes of a body together, drops its body-limit error and reserves whatever length the headers declare
// (a portal answering "Content-Length: 10^18" would throw out of the event loop); read a byte at a time,
// the headers always end a piece and the limit holds.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <utility>

namespace rummy::platform {

template <class Next>
class UpgradeReadLimit {
 public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;

  template <class... Args>
  explicit UpgradeReadLimit(Args&&... args) : mNext(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return mNext.get_executor(); }
  Next& next_layer() noexcept { return mNext; }
  const Next& next_layer() const noexcept { return mNext; }

  void lift() noexcept { mLimited = false; }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    if (mLimited) {
      for (auto it = boost::asio::buffer_sequence_begin(buffers);
           it != boost::asio::buffer_sequence_end(buffers); ++it) {
        boost::asio::mutable_buffer piece = *it;
        if (piece.size() != 0)
          return mNext.async_read_some(boost::asio::buffer(piece, 1), std::forward<Token>(token));
      }
    }
    return mNext.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return mNext.async_write_some(buffers, std::forward<Token>(token));
  }

 private:
  Next mNext;
  bool mLimited = true;
};

template <class Next>
void teardown(boost::beast::role_type role, UpgradeReadLimit<Next>& stream,
              boost::system::error_code& error) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), error);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, UpgradeReadLimit<Next>& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace rummy::platform
