// The room client over wss: a TLS WebSocket peer on the client's own io_context greets it, with a
// certificate that the client trusts through SSL_CERT_FILE (read where the system's store is read). A
// session opens, carries frames both ways and closes cleanly; a certificate naming another host is
// refused before any frame goes out.

#include "RoomEventRecorder.h"

#include "platform-services/TempFolder.h"
#include "platform-services/TestCertificate.h"
#include "platform/rooms/RoomClient.h"
#include "room-protocol/RoomFrameCodec.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using namespace roomprotocol;

// The peer coroutine fills this in and the test reads it. Both run on the one thread that drives
// mIo, so no lock is needed.
struct TlsPeerRecord {
  std::optional<HelloFrame> hello;
  int closeCodeFromClient = 0;
  std::string closeReasonFromClient;
  bool done = false;
};

// Serves a single connection in the order the layers need: TCP accept, TLS handshake, WebSocket
// accept, then the client's first frame and a welcome. After that it only reads, and it leaves
// through an exception. Everything it takes is a reference, so the fixture's members must live as
// long as it runs.
asio::awaitable<void> greetOnce(tcp::acceptor& acceptor, asio::ssl::context& tls, TlsPeerRecord& record) {
  // Declared outside the try so that the catch block can still ask it for the close reason. It
  // stays empty when the accept itself fails.
  std::optional<websocket::stream<beast::ssl_stream<tcp::socket>>> socket;
  try {
    socket.emplace(co_await acceptor.async_accept(asio::use_awaitable), tls);
    auto& ws = *socket;
    co_await ws.next_layer().async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
    co_await ws.async_accept(asio::use_awaitable);
    beast::flat_buffer buffer;
    co_await ws.async_read(buffer, asio::use_awaitable);
    std::string error;
    auto data = buffer.data();
    auto hello =
        decodeClientFrame(std::span(static_cast<const std::uint8_t*>(data.data()), data.size()), error);
    // Any other first frame leaves hello empty, yet the welcome still goes out, so a test has to
    // check hello itself.
    if (hello && std::holds_alternative<HelloFrame>(*hello)) record.hello = std::get<HelloFrame>(*hello);
    ws.binary(true);
    co_await ws.async_write(asio::buffer(*encodeFrame(ServerFrame(WelcomeFrame{1, 30, 60, 16384, 16}))),
                            asio::use_awaitable);
    // The only way out is a throwing read. A close frame from the client surfaces as such an
    // error, after Beast has stored its code and reason.
    for (;;) {
      buffer.clear();
      co_await ws.async_read(buffer, asio::use_awaitable);
    }
  } catch (const boost::system::system_error&) {
    // After a failed TLS handshake the socket exists but no close frame came, so the recorded code
    // stays 0 and the reason empty.
    if (socket) {
      record.closeCodeFromClient = socket->reason().code;
      record.closeReasonFromClient = std::string(socket->reason().reason.c_str());
    }
  }
  record.done = true;
}

class RoomClientTls : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the old value is put back, or the variable
  // removed if it was unset, before another test runs.
  ~RoomClientTls() override {
    if (mPreviousCertFile)
      setenv("SSL_CERT_FILE", mPreviousCertFile->c_str(), 1);
    else
      unsetenv("SSL_CERT_FILE");
  }

  // A peer whose certificate names `subjectAltNames`, trusted by the client as if the system's store held it.
  void serve(const std::string& subjectAltNames) {
    auto certificate = testing::makeTestCertificate(subjectAltNames);
    mTls.use_certificate_chain(asio::buffer(certificate.certificatePem));
    mTls.use_private_key(asio::buffer(certificate.privateKeyPem), asio::ssl::context::pem);
    const auto caFile = mFolder.path() / "ca.pem";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // SSL_CERT_FILE names it.
    std::ofstream(caFile) << certificate.certificatePem;
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* previous = std::getenv("SSL_CERT_FILE")) mPreviousCertFile = previous;
    setenv("SSL_CERT_FILE", caFile.c_str(), 1);
    // The acceptor has been listening since the fixture was built, so a client may connect before
    // this coroutine reaches its accept.
    asio::co_spawn(mIo, greetOnce(mAcceptor, mTls, mRecord), asio::detached);
  }

  std::string url() const {
    return "wss://127.0.0.1:" + std::to_string(mAcceptor.local_endpoint().port()) + "/rooms";
  }

  // Runs the context in 2 ms slices until the condition holds or 5 s pass. A context that ran out
  // of work is stopped and must be restarted, or run_for would return at once without running new
  // handlers.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (mIo.stopped()) mIo.restart();
      mIo.run_for(2ms);
    }
    return done();
  }

  asio::io_context mIo;
  asio::ssl::context mTls{asio::ssl::context::tls_server};
  // Port 0 lets the system pick a free port, which url() reads back.
  tcp::acceptor mAcceptor{mIo, {asio::ip::make_address("127.0.0.1"), 0}};
  testing::TempFolder mFolder;
  std::optional<std::string> mPreviousCertFile;
  TlsPeerRecord mRecord;
  RoomEventRecorder mSeen;
};

TEST_F(RoomClientTls, ASessionOpensCarriesFramesAndClosesCleanly) {
  serve("IP:127.0.0.1");
  RoomClient client(mIo);
  client.setListener(&mSeen);
  ASSERT_TRUE(client.connect({url(), "v4.0", "Tester", 3000ms}));
  ASSERT_TRUE(runUntil([&] { return mSeen.saw("lobby"); })) << ::testing::PrintToString(mSeen.events);
  ASSERT_TRUE(mRecord.hello);
  EXPECT_EQ(mRecord.hello->appVersion, "v4.0");
  EXPECT_EQ(mRecord.hello->nickname, "Tester");

  client.disconnect();
  // The client's event and the peer's record are completed by separate handlers, so the test waits
  // for both before reading either.
  ASSERT_TRUE(runUntil([&] { return mSeen.saw("disconnected:disconnect requested") && mRecord.done; }));
  EXPECT_EQ(mSeen.events,
            (std::vector<std::string>{"connected", "lobby", "disconnected:disconnect requested"}));
  // 1000 is the WebSocket code for a normal closure.
  EXPECT_EQ(mRecord.closeCodeFromClient, 1000);
  EXPECT_EQ(mRecord.closeReasonFromClient, "disconnect");
}

// The certificate is trusted just as in the test above, but it names only rummy.test while the
// client dials 127.0.0.1. The host check is therefore what has to fail.
TEST_F(RoomClientTls, ACertificateForAnotherHostIsRefused) {
  serve("DNS:rummy.test");
  RoomClient client(mIo);
  client.setListener(&mSeen);
  ASSERT_TRUE(client.connect({url(), "v4.0", "Tester", 3000ms}));
  ASSERT_TRUE(runUntil([&] { return client.state() == RoomClientState::Disconnected && mRecord.done; }));
  EXPECT_EQ(mSeen.events,
            (std::vector<std::string>{"connectFailed:TLS failed", "disconnected:connect failed"}));
  // The peer reads a frame only after its TLS handshake succeeds, so an empty hello shows that
  // none arrived.
  EXPECT_FALSE(mRecord.hello);
}

}  // namespace
}  // namespace rummy::platform
