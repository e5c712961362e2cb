/*
 * Runs one HTTP request as a chain of asynchronous steps: resolve, connect, TLS handshake for
 * https, send, read the header, read the body. A redirect starts the chain again with a new
 * address and a new connection. Each handler holds a shared pointer to the exchange, which keeps
 * it alive while work is pending. Results and errors meet in finish(), which calls back once;
 * abandon() ends the request without a callback. Handlers that arrive after either see mFinished
 * and stop.
 */
#include "platform/net/HttpExchange.h"

#include "platform/net/HttpResponseVerdict.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace rummy::platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

HttpExchange::HttpExchange(asio::io_context& io, Setup setup)
    : mIo(io), mSetup(std::move(setup)), mDeadline(io), mResolver(io) {}

// The exchange must already be owned by a shared_ptr, or shared_from_this() throws. The deadline
// is set here and not in startHop(), so all hops share it: with 15 s allowed, a redirect that
// arrives after 10 s leaves 5 s.
void HttpExchange::start() {
  mDeadline.expires_after(mSetup.options.timeout);
  mDeadline.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    // Cancelling the timer also runs this handler, with an error, and that must not count as a
    // time-out.
    if (!error) self->onDeadline();
  });
  // Even a request that fails at once reports from the poll, never from inside get/post.
  asio::post(mIo, [self = shared_from_this()] {
    if (!self->mFinished) self->startHop();
  });
}

// The callback is dropped and the flag set before anything is cancelled, so the aborted operations
// find a finished exchange and report nothing.
void HttpExchange::abandon() {
  mSetup.callback = nullptr;
  mFinished = true;
  mDeadline.cancel();
  mResolver.cancel();
  closeStream();
}

std::string HttpExchange::where() const {
  // The address is empty when it could not be parsed, and failures still need a name to print.
  return mSetup.url ? mSetup.url->hostHeader() : "the server";
}

void HttpExchange::startHop() {
  closeStream();
  mPlain.reset();
  mSecure.reset();
  // Bytes left over from the previous hop must not be parsed as the start of the next answer.
  mBuffer.clear();

  if (!mSetup.url) return fail("not a usable http or https address");
  const Url& url = *mSetup.url;
  if (url.secure) {
    std::string whyNot = "no TLS context";
    if (mSetup.tls) mTls = mSetup.tls(whyNot);
    if (!mTls) return fail("https is unavailable: " + whyNot);
    mSecure.emplace(mIo, *mTls);
    SSL* ssl = mSecure->native_handle();
    // This error tells names from IP literals. A name is sent as SNI and matched against the
    // certificate's names; a literal is matched against its IP entries and sent without SNI, which
    // carries names only.
    boost::system::error_code notAnAddress;
    asio::ip::make_address(url.host, notAnAddress);
    // The certificate must name the host we asked for; SNI tells a shared server which one that is.
    bool prepared = notAnAddress ? SSL_set_tlsext_host_name(ssl, url.host.c_str()) == 1 &&
                                       SSL_set1_host(ssl, url.host.c_str()) == 1
                                 : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), url.host.c_str()) == 1;
    if (!prepared) return fail("cannot prepare TLS for " + where());
  } else {
    mPlain.emplace(mIo);
  }

  boost::system::error_code notAnAddress;
  asio::ip::address address = asio::ip::make_address(url.host, notAnAddress);
  // An IP literal needs no lookup and goes straight to connecting.
  if (!notAnAddress) return connect({tcp::endpoint(address, url.port)});

  mResolver.async_resolve(
      url.host, std::to_string(url.port),
      [self = shared_from_this()](const boost::system::error_code& error,
                                  tcp::resolver::results_type results) {
        if (self->mFinished) return;
        if (error) return self->fail("cannot resolve " + self->mSetup.url->host + ": " + error.message());
        std::vector<tcp::endpoint> endpoints;
        for (const auto& entry : results) endpoints.push_back(entry.endpoint());
        self->connect(std::move(endpoints));
      });
}

// The endpoints are tried in order until one accepts, so a name with several addresses fails only
// when none of them does.
void HttpExchange::connect(std::vector<tcp::endpoint> endpoints) {
  auto handler = [self = shared_from_this()](const boost::system::error_code& error, const tcp::endpoint&) {
    self->onConnected(error);
  };
  // The connection is made on the TCP layer for both stream kinds; TLS is negotiated on top of it
  // afterwards.
  withStream([&](auto& stream) { beast::get_lowest_layer(stream).async_connect(endpoints, handler); });
}

void HttpExchange::onConnected(const boost::system::error_code& error) {
  if (mFinished) return;
  if (error) return fail("cannot connect to " + where() + ": " + error.message());
  if (!mSecure) return sendRequest();
  // Peer verification happens in here, so an untrusted certificate or a wrong host name ends as a
  // TLS failure before any request data is sent.
  mSecure->async_handshake(asio::ssl::stream_base::client,
                           [self = shared_from_this()](const boost::system::error_code& error) {
                             if (self->mFinished) return;
                             if (error)
                               return self->fail("TLS with " + self->where() + " failed: " + error.message());
                             self->sendRequest();
                           });
}

void HttpExchange::sendRequest() {
  const Url& url = *mSetup.url;
  // Starts from an empty request, because a POST redirected to a GET must not carry over its body
  // or content type.
  mRequest = {};
  mRequest.version(11);
  mRequest.method(mSetup.isPost ? http::verb::post : http::verb::get);
  mRequest.target(url.target);
  mRequest.set(http::field::host, url.hostHeader());
  mRequest.set(http::field::user_agent, mSetup.options.userAgent);
  // Each hop uses its own connection, so the server is told not to keep it open.
  mRequest.set(http::field::connection, "close");
  // Set after the defaults, so a caller's header replaces one of the same name, such as the user
  // agent. For a POST the content type comes later still and wins over the caller's.
  for (const auto& [name, value] : mSetup.headers) mRequest.set(name, value);
  if (mSetup.isPost) {
    mRequest.set(http::field::content_type, "application/x-www-form-urlencoded");
    mRequest.body() = mSetup.body;
  }
  // Derives the length header from the body, so it has to come after the body is set.
  mRequest.prepare_payload();

  withStream([&](auto& stream) {
    http::async_write(
        stream, mRequest, [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
          if (self->mFinished) return;
          if (error) return self->fail("sending to " + self->where() + " failed: " + error.message());
          // A parser serves a single message, so each hop gets a new one, with its limits set
          // before reading begins.
          self->mParser.emplace();
          self->mParser->body_limit(self->mSetup.options.maxBodyBytes);
          self->mParser->header_limit(MAX_RESPONSE_HEADER_BYTES);
          self->withStream([&](auto& stream) {
            http::async_read_header(
                stream, self->mBuffer, *self->mParser,
                [self](const boost::system::error_code& error, std::size_t) { self->onHeader(error); });
          });
        });
  });
}

void HttpExchange::onHeader(const boost::system::error_code& error) {
  if (mFinished) return;
  // Header errors go through onRead() too, which keeps the wording of read failures in one place.
  if (error) return onRead(error);
  // The parser enforces its body limit on chunked and unsized bodies only, so a declared length is
  // checked here before any of the body is read.
  if (auto length = mParser->content_length(); length && *length > mSetup.options.maxBodyBytes) {
    // Uses the parser's own error code, so a declared and an actual excess report alike. With the
    // default limit a length of 8388608 still passes and 8388609 fails.
    return onRead(http::error::body_limit);
  }
  withStream([&](auto& stream) {
    http::async_read(stream, mBuffer, *mParser,
                     [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                       self->onRead(error);
                     });
  });
}

void HttpExchange::onRead(const boost::system::error_code& error) {
  if (mFinished) return;
  // The header has been parsed by the time this error arises, so the status can be reported with
  // it.
  if (error == http::error::body_limit) {
    return fail("the answer of " + where() + " is larger than " +
                    std::to_string(mSetup.options.maxBodyBytes) + " bytes",
                mParser->get().result_int());
  }
  if (error == http::error::header_limit) return fail("the answer of " + where() + " has oversized headers");
  if (error == http::error::end_of_stream) return fail(where() + " closed the connection without answering");
  if (error) return fail("reading from " + where() + " failed: " + error.message());

  auto& response = mParser->get();
  HttpResponseVerdict verdict =
      judgeHttpResponse(response, *mSetup.url, mSetup.isPost, mRedirects, mSetup.options.maxRedirects);
  if (verdict.kind == HttpResponseVerdict::Kind::Failure) {
    // An error answer's own body (an API's error JSON) goes with the failure.
    std::string failureBody = verdict.status >= 400 ? std::move(response.body()) : std::string();
    return fail(verdict.error, verdict.status, std::move(failureBody));
  }
  if (verdict.kind == HttpResponseVerdict::Kind::Redirect) {
    // The next hop drops the form: sendRequest() then adds neither body nor content type.
    if (verdict.continueAsGet) {
      mSetup.isPost = false;
      mSetup.body.clear();
    }
    // The caller's headers may hold credentials meant for one origin, so a change of scheme, host
    // or port drops them, even from https to http on the same host. They stay dropped if a later
    // hop leads back. `next` refers into the verdict, so the comparison must come before the
    // address is moved out.
    const Url& next = *verdict.next;
    if (next.secure != mSetup.url->secure || next.host != mSetup.url->host || next.port != mSetup.url->port)
      mSetup.headers.clear();
    ++mRedirects;
    mSetup.url = std::move(verdict.next);
    return startHop();
  }
  HttpResult result;
  result.status = verdict.status;
  result.body = std::move(response.body());
  finish(std::move(result));
}

void HttpExchange::onDeadline() {
  if (mFinished) return;
  // Set before the closing, so that fail() words the aborted operation's error as a time-out.
  mTimedOut = true;
  mResolver.cancel();
  closeStream();  // the pending operation ends with an error and reports the time-out
}

void HttpExchange::fail(const std::string& what, int status, std::string failureBody) {
  HttpResult result;
  result.status = status;
  result.failureBody = std::move(failureBody);
  // After a time-out the given text is only a consequence of closing the stream, so it is
  // replaced.
  result.error = mTimedOut ? "no answer from " + where() + " within " +
                                 std::to_string(mSetup.options.timeout.count()) + " ms"
                           : what;
  finish(std::move(result));
}

void HttpExchange::finish(HttpResult result) {
  // Guards the single callback: whichever of success or failure comes first wins.
  if (mFinished) return;
  mFinished = true;
  mDeadline.cancel();
  closeStream();
  // Moved out before the call, so a callback that destroys the client, and so reaches abandon(),
  // does not clear the function that is still running.
  HttpCallback callback = std::move(mSetup.callback);
  mSetup.callback = nullptr;
  if (callback) callback(std::move(result));
}

void HttpExchange::closeStream() {
  // Closing may fail or find the socket already closed; neither matters here, as the connection is
  // being given up.
  boost::system::error_code ignored;
  if (mPlain) mPlain->socket().close(ignored);
  if (mSecure) beast::get_lowest_layer(*mSecure).socket().close(ignored);
}

}  // namespace rummy::platform
