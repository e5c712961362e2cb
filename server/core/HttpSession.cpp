/*
 * Runs an HTTP connection as a chain of asynchronous steps: read the header, read the body if
 * there is one, dispatch, write the answer, and start over if the connection is kept. Each step
 * starts the next, so a connection works on one request at a time. The handlers hold a shared_ptr
 * to the session, which keeps it alive while an operation or a service's answer is pending; its
 * destructor then gives back the quota slot. The mRequest fields carry from dispatch to reply what
 * the answer depends on.
 */
#include "HttpSession.h"

#include "HttpAnswerHead.h"
#include "MetricsText.h"
#include "TcpSocket.h"
#include "WebSocketEndpoint.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <array>
#include <chrono>

namespace rummy::server {

namespace beast = boost::beast;
namespace http = beast::http;

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, std::string remoteAddress, HttpRoutes& routes,
                         SessionSet<HttpSession>& registry)
    : mStream(std::move(socket)),
      mRoutes(routes),
      mRegistry(registry),
      mRemoteAddress(std::move(remoteAddress)) {}

HttpSession::~HttpSession() {
  releaseSlot();
  mRegistry.remove(this);
}

// Runs at the upgrade and again in the destructor; the flag makes the second call do nothing, so
// one slot is never given back twice.
void HttpSession::releaseSlot() {
  if (!mHoldsSlot) return;
  mHoldsSlot = false;
  mRoutes.quota.release(mRemoteAddress);
}

// Needs a shared_ptr to the session to exist already, which is why reading does not begin in the
// constructor. `dispatch` moves the work onto the stream's executor.
void HttpSession::start() {
  boost::asio::dispatch(mStream.get_executor(), [self = shared_from_this()] { self->readRequest(); });
}

// The socket is touched only on its executor, so this call returns before the connection is
// closed. A read or write under way then ends with an error, and its handler finishes the session.
void HttpSession::close() {
  boost::asio::post(mStream.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->mStream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    self->mStream.close();
  });
}

// The headers get a short time of their own, so a client that opens a connection and trickles bytes (or
// sends nothing) frees its slot soon; the body then has the rest of the request time.
void HttpSession::readRequest() {
  // A Beast parser reads one message only, so each request gets a new one. mBuffer stays, because
  // it may already hold the first bytes of the next request.
  mParser.emplace();
  mParser->body_limit(mRoutes.maxRequestBytes);
  // The header may take 16 KiB at most, or less when maxRequestBytes is smaller: a limit of 64 KiB
  // gives 16 KiB, one of 8 KiB gives 8 KiB.
  mParser->header_limit(
      static_cast<std::uint32_t>(std::min<std::size_t>(mRoutes.maxRequestBytes, 16 * 1024)));
  // This deadline also covers the wait for a next request, so an idle kept connection is closed
  // after the same time.
  mStream.expires_after(
      std::chrono::seconds(std::min(mRoutes.headerTimeoutSeconds, mRoutes.requestTimeoutSeconds)));
  http::async_read_header(
      mStream, mBuffer, *mParser,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

void HttpSession::onHeader(beast::error_code ec) {
  if (readFailed(ec)) return;
  // A request without a body is complete once its header is read, and waiting for more would stall
  // it until the timeout.
  if (mParser->is_done()) return dispatch(mParser->release());
  mStream.expires_after(std::chrono::seconds(mRoutes.requestTimeoutSeconds));
  http::async_read(mStream, mBuffer, *mParser,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void HttpSession::onRead(beast::error_code ec) {
  if (readFailed(ec)) return;
  dispatch(mParser->release());
}

// True when the read ended the request: the connection went away, timed out, or sent something that gets
// an error answer.
bool HttpSession::readFailed(beast::error_code ec) {
  if (!ec) return false;
  // There is no one left to answer in these cases, and a client that closes between two requests
  // is normal, so they are not counted as bad requests.
  if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
      ec == boost::asio::error::operation_aborted || ec == boost::asio::error::connection_reset ||
      ec == boost::asio::error::eof) {
    mStream.close();
    return true;
  }
  // A request we cannot parse (or one over the size limits) gets a clear answer and the connection ends.
  ++mRoutes.badRequests;
  const bool tooLarge =
      ec == http::error::body_limit || ec == http::error::header_limit || ec == http::error::buffer_overflow;
  // `dispatch` has not run for this request, so these fields still describe the one before it;
  // after a HEAD, for instance, the error would go out without its body. The connection cannot be
  // kept, since the start of the next request is unknown.
  mRequestKeepAlive = false;
  mRequestVersion = 11;
  mRequestIsHead = false;
  reply(tooLarge ? ownError(HttpStatus::PayloadTooLarge, "request too large")
                 : ownError(HttpStatus::BadRequest, "malformed request"));
  return true;
}

void HttpSession::upgrade(BeastRequest request) {
  if (!beast::websocket::is_upgrade(request)) {
    reply(ownError(HttpStatus::UpgradeRequired, "WebSocket upgrade required"));
    return;
  }
  // An absent Origin stays nullopt and so differs from an empty one. The view points into
  // `request`, which must not be moved from before the check below.
  std::optional<std::string_view> origin;
  if (auto found = request.find(http::field::origin); found != request.end())
    origin = std::string_view(found->value().data(), found->value().size());
  boost::system::error_code ec;
  const auto local = mStream.socket().local_endpoint(ec);
  // When the local endpoint cannot be read there is nothing to compare the origin with, so the
  // upgrade is refused too.
  if (ec || !mRoutes.origins.allows(origin, local)) {
    ++mRoutes.refusedOrigins;
    mRequestKeepAlive = false;
    reply(ownError(HttpStatus::Forbidden, "origin not allowed"));
    return;
  }
  // From here the room service counts the connection against its own limits.
  releaseSlot();
  // The HTTP deadline must not go on running once the socket has left this stream. After the
  // handover the session starts no further read, so it ends when its last handler lets go.
  mStream.expires_never();
  mRoutes.rooms->accept({mStream.release_socket()}, fromBeast(std::move(request)), mRemoteAddress);
}

void HttpSession::dispatch(BeastRequest beastRequest) {
  ++mRoutes.requests;
  mRequestVersion = beastRequest.version();
  mRequestKeepAlive = beastRequest.keep_alive();
  mRequestIsHead = beastRequest.method() == http::verb::head;
  const std::string_view target(beastRequest.target().data(), beastRequest.target().size());
  // A copy, because `target` points into beastRequest, which is moved from below while `path` is
  // still needed. "/rooms?a=1" gives "/rooms".
  const std::string path(target.substr(0, target.find('?')));

  if (path == "/rooms" && mRoutes.rooms != nullptr) {
    upgrade(std::move(beastRequest));
    return;
  }
  HttpRequest request = fromBeast(std::move(beastRequest));
  // Checked before the services, so none of them can take over these two paths. HEAD is refused
  // here like every method but GET.
  if (path == "/healthz" || path == "/metrics") {
    if (request.method != HttpMethod::Get) {
      reply(ownError(HttpStatus::MethodNotAllowed, "method not allowed"));
      return;
    }
    if (path == "/healthz") {
      // Collects the problems of all services, one to a line, instead of stopping at the first.
      std::string problems;
      for (const HttpService* service : mRoutes.services)
        if (auto problem = service->healthProblem(); !problem.empty()) problems += problem + "\n";
      reply(problems.empty() ? ownAnswer(HttpStatus::Ok, "ok", "text/plain")
                             : ownAnswer(HttpStatus::ServiceUnavailable, problems, "text/plain"));
    } else {
      reply(ownAnswer(HttpStatus::Ok, mRoutes.metricsText(), "text/plain; version=0.0.4"));
    }
    return;
  }
  // Registration order decides when two services accept the same path.
  for (HttpService* service : mRoutes.services) {
    if (!service->handles(path)) continue;
    boost::system::error_code ec;
    const auto local = mStream.socket().local_endpoint(ec);
    // `info` lives only until `handle` returns, so a service that answers later needs its own
    // copy. Its localAddress is empty when the endpoint cannot be read.
    HttpRequestInfo info{mRemoteAddress, ec ? std::string() : urlAuthority(local)};
    // Services may answer from their own threads; the answer is written on this connection's thread.
    service->handle(std::move(request), info, [self = shared_from_this()](HttpResponse response) {
      boost::asio::post(self->mStream.get_executor(), [self, response = std::move(response)]() mutable {
        self->reply(std::move(response));
      });
    });
    // `request` has been moved into the service, so the loop must not go on. The next read starts
    // only after the answer is written.
    return;
  }
  ++mRoutes.notFound;
  reply(ownError(HttpStatus::NotFound, "not found"));
}

// The listener's own answers keep only HTTP/1.1 connections: an HTTP/1.0 client asking for keep-alive
// still gets its connection closed.
HttpResponse HttpSession::ownAnswer(HttpStatus status, std::string body, const char* contentType) const {
  HttpResponse response{status, {}, std::move(body), mRequestVersion >= 11};
  response.headers.set("Content-Type", contentType);
  return response;
}

// `message` goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters; the callers pass fixed texts.
HttpResponse HttpSession::ownError(HttpStatus status, const std::string& message) const {
  return ownAnswer(status, "{\"error\":\"" + message + "\"}\n", "application/json");
}

void HttpSession::reply(HttpResponse response) {
  // Either side can end the connection: the client through its request, the service through its
  // answer.
  const bool keepAlive = mRequestKeepAlive && response.keepAlive;
  // Must come before the moves below, because the head takes its Content-Length from the
  // response's body.
  writeAnswerHead(response, mRequestVersion, keepAlive, mHead);
  // The write finishes after this function has returned and its buffers only point at the bytes,
  // so head and body have to live in the session until onWritten.
  mOwnedBody = std::move(response.body);
  mSharedBody = std::move(response.sharedBody);
  const std::string& body = mSharedBody ? *mSharedBody : mOwnedBody;
  // The answer to HEAD is the GET's head alone.
  const std::array<boost::asio::const_buffer, 2> answer{
      boost::asio::buffer(mHead), boost::asio::buffer(body.data(), mRequestIsHead ? 0 : body.size())};
  // Sets a fresh deadline for the write, since the time a service took may have used up the one
  // from reading.
  mStream.expires_after(std::chrono::seconds(mRoutes.requestTimeoutSeconds));
  boost::asio::async_write(mStream, answer,
                           [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                             self->onWritten(keepAlive, ec);
                           });
}

void HttpSession::onWritten(bool keepAlive, beast::error_code ec) {
  // Frees the body now, so a kept connection does not hold a large answer while it waits for the
  // next request. mHead keeps its buffer.
  mOwnedBody = {};
  mSharedBody.reset();
  if (ec || !keepAlive) {
    boost::system::error_code ignored;
    // Closes the sending side first, which tells the client that the answer is complete.
    mStream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    mStream.close();
    return;
  }
  readRequest();
}

// The counters are read one after another while other threads may raise them, so the text is no
// snapshot of one moment. A request for /metrics is already in its own count, as `dispatch` counts
// before it answers.
std::string HttpRoutes::metricsText() const {
  std::string out;
  appendMetricHeader(out, "rummy_http_requests_total", "counter", "HTTP requests read.");
  appendMetricSample(out, "rummy_http_requests_total", "", requests.load());
  appendMetricHeader(out, "rummy_http_not_found_total", "counter", "Requests for unknown paths.");
  appendMetricSample(out, "rummy_http_not_found_total", "", notFound.load());
  appendMetricHeader(out, "rummy_http_bad_requests_total", "counter", "Malformed or oversized requests.");
  appendMetricSample(out, "rummy_http_bad_requests_total", "", badRequests.load());
  appendMetricHeader(out, "rummy_http_connections", "gauge",
                     "HTTP connections not upgraded to room sessions.");
  appendMetricSample(out, "rummy_http_connections", "", quota.inUse());
  appendMetricHeader(out, "rummy_http_refused_connections_total", "counter",
                     "Connections refused at accept.");
  // Both reasons are samples of one metric, told apart by their label, so they share a single
  // header.
  appendMetricSample(out, "rummy_http_refused_connections_total", "reason=\"server_full\"",
                     quota.refusedServerFull());
  appendMetricSample(out, "rummy_http_refused_connections_total", "reason=\"address_limit\"",
                     quota.refusedAddressFull());
  appendMetricHeader(out, "rummy_http_refused_origins_total", "counter",
                     "Room upgrades refused for their Origin.");
  appendMetricSample(out, "rummy_http_refused_origins_total", "", refusedOrigins.load());
  if (rooms != nullptr) rooms->appendMetrics(out);
  for (const HttpService* service : services) service->appendMetrics(out);
  return out;
}

}  // namespace rummy::server
