/*
 * Carries one HTTP request from its first connection to its single callback. Control moves through
 * asynchronous steps on the io_context: name lookup, connect, send, header, body; a redirect loops
 * back to `startHop` with a new address and a fresh stream. One deadline spans all hops. The
 * pending handlers hold a shared pointer, which keeps the exchange alive between steps, and do
 * nothing once `mFinished` is set. Failures pass through `fail`, and both outcomes meet in
 * `finish`.
 */
#include "platform/net/HttpExchange.h"

#include "platform/net/HttpResponseVerdict.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace rummy::platform {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

HttpExchange::HttpExchange(asio::io_context& io, Setup setup)
    : mIo(io), mSetup(std::move(setup)), mDeadline(io), mResolver(io) {}

// Needs an exchange already owned by a shared_ptr, for `shared_from_this`. The deadline is armed
// here and not renewed by a redirect, so with 15000 ms and a first hop of 10000 ms, 5000 ms remain
// for the rest.
void HttpExchange::start() {
  mDeadline.expires_after(mSetup.options.timeout);
  mDeadline.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    // Cancelling the timer also runs this handler, with an error set, which must not count as a
    // time-out.
    if (!error) self->onDeadline();
  });
  // Even a request that fails at once reports from the poll, never from inside get/post.
  asio::post(mIo, [self = shared_from_this()] {
    if (!self->mFinished) self->startHop();
  });
}

// Ends the request silently: the callback is dropped and `mFinished` is set before anything is
// cancelled, so handlers that still arrive with errors return without reporting.
void HttpExchange::abandon() {
  mSetup.callback = nullptr;
  mFinished = true;
  mDeadline.cancel();
  mResolver.cancel();
  closeStream();
}

std::string HttpExchange::where() const {
  return mSetup.url ? mSetup.url->hostHeader() : "the server";
}

void HttpExchange::startHop() {
  // Nothing of the previous hop may carry over: its connection is closed, and bytes left in the
  // buffer would be read as the start of the next answer.
  closeStream();
  mStream.reset();
  mBuffer.clear();

  if (!mSetup.url) return fail("not a usable http or https address");
  const Url& url = *mSetup.url;
  if (url.secure) {
    std::string whyNot = "no TLS context";
    std::shared_ptr<asio::ssl::context> tls;
    if (mSetup.tls) tls = mSetup.tls(whyNot);
    if (!tls) return fail("https is unavailable: " + whyNot);
    mStream.emplace(mIo.get_executor(), makeTlsByteStream(mIo, std::move(tls), url.host));
  } else {
    mStream.emplace(mIo.get_executor(), makePlainByteStream(mIo));
  }

  boost::system::error_code notAnAddress;
  asio::ip::address address = asio::ip::make_address(url.host, notAnAddress);
  // An IP address as host needs no lookup and goes straight to connecting.
  if (!notAnAddress) return connect({tcp::endpoint(address, url.port)});

  mResolver.async_resolve(
      url.host, std::to_string(url.port),
      [self = shared_from_this()](const boost::system::error_code& error,
                                  tcp::resolver::results_type results) {
        // A finished or abandoned request must not open a connection when its lookup answers late.
        if (self->mFinished) return;
        if (error) return self->fail("cannot resolve " + self->mSetup.url->host + ": " + error.message());
        std::vector<tcp::endpoint> endpoints;
        for (const auto& entry : results) endpoints.push_back(entry.endpoint());
        self->connect(std::move(endpoints));
      });
}

void HttpExchange::connect(std::vector<tcp::endpoint> endpoints) {
  mStream->bytes().connect(
      std::move(endpoints),
      [self = shared_from_this()](ByteStream::Stage stage, boost::system::error_code error) {
        self->onConnected(stage, error);
      });
}

void HttpExchange::onConnected(ByteStream::Stage stage, const boost::system::error_code& error) {
  if (mFinished) return;
  if (error && stage == ByteStream::Stage::Connect)
    return fail("cannot connect to " + where() + ": " + error.message());
  if (error) return fail("TLS with " + where() + " failed: " + error.message());
  sendRequest();
}

void HttpExchange::sendRequest() {
  const Url& url = *mSetup.url;
  mRequest = {};
  mRequest.version(11);
  mRequest.method(mSetup.isPost ? http::verb::post : http::verb::get);
  mRequest.target(url.target);
  mRequest.set(http::field::host, url.hostHeader());
  mRequest.set(http::field::user_agent, mSetup.options.userAgent);
  mRequest.set(http::field::connection, "close");
  // `set` replaces a field of the same name, so the caller's headers override those above, while
  // the form's content type below overrides the caller's.
  for (const auto& [name, value] : mSetup.headers) mRequest.set(name, value);
  if (mSetup.isPost) {
    mRequest.set(http::field::content_type, "application/x-www-form-urlencoded");
    mRequest.body() = mSetup.body;
  }
  // Derives the Content-Length from the body, so it has to follow the last change to it.
  mRequest.prepare_payload();

  http::async_write(
      *mStream, mRequest, [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
        if (self->mFinished) return;
        if (error) return self->fail("sending to " + self->where() + " failed: " + error.message());
        // A parser reads one message only, so each hop gets a new one, with its limits set before
        // reading starts.
        self->mParser.emplace();
        self->mParser->body_limit(self->mSetup.options.maxBodyBytes);
        self->mParser->header_limit(MAX_RESPONSE_HEADER_BYTES);
        http::async_read_header(
            *self->mStream, self->mBuffer, *self->mParser,
            [self](const boost::system::error_code& error, std::size_t) { self->onHeader(error); });
      });
}

void HttpExchange::onHeader(const boost::system::error_code& error) {
  if (mFinished) return;
  // Header errors share the handling of body errors in `onRead`.
  if (error) return onRead(error);
  // The parser enforces its body limit on chunked and unsized bodies only, so a declared length is
  // checked here before any of the body is read.
  if (auto length = mParser->content_length(); length && *length > mSetup.options.maxBodyBytes) {
    return onRead(http::error::body_limit);
  }
  http::async_read(*mStream, mBuffer, *mParser,
                   [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                     self->onRead(error);
                   });
}

void HttpExchange::onRead(const boost::system::error_code& error) {
  if (mFinished) return;
  // Reached from the declared length or from the parser's own count; the header has been read by
  // then, so the status can be reported too.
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
    // A redirect followed as GET stays a GET on later hops, since the form is cleared as well.
    if (verdict.continueAsGet) {
      mSetup.isPost = false;
      mSetup.body.clear();
    }
    const Url& next = *verdict.next;
    // The caller's headers, which may hold credentials, go no further than the scheme, host and
    // port they were given for. A move from http to https on the same host drops them too.
    if (next.secure != mSetup.url->secure || next.host != mSetup.url->host || next.port != mSetup.url->port)
      mSetup.headers.clear();
    ++mRedirects;
    // `next` points into the verdict, so the comparison above must come before this move.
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
  // Set before closing, so that the error the closed stream raises is reported by `fail` as a
  // time-out.
  mTimedOut = true;
  mResolver.cancel();
  closeStream();  // the pending operation ends with an error and reports the time-out
}

void HttpExchange::fail(const std::string& what, int status, std::string failureBody) {
  HttpResult result;
  result.status = status;
  result.failureBody = std::move(failureBody);
  // After the deadline the time-out replaces whatever error the interrupted step gave. `where`
  // names the host of the current hop, which after a redirect may not be the one first asked.
  result.error = mTimedOut ? "no answer from " + where() + " within " +
                                 std::to_string(mSetup.options.timeout.count()) + " ms"
                           : what;
  finish(std::move(result));
}

void HttpExchange::finish(HttpResult result) {
  if (mFinished) return;
  // Set before the cancelling and closing, so that handlers they wake find the request finished
  // and the callback can't run twice.
  mFinished = true;
  mDeadline.cancel();
  closeStream();
  // Moved out first, so the exchange no longer holds the callback or its captures while it runs.
  HttpCallback callback = std::move(mSetup.callback);
  mSetup.callback = nullptr;
  if (callback) callback(std::move(result));
}

void HttpExchange::closeStream() {
  // There is no stream before the first hop, or when a hop fails before making one.
  if (mStream) mStream->bytes().close();
}

}  // namespace rummy::platform
