/*
 * Checks tokens over HTTP or HTTPS from coroutines that run on one thread owned by the provider.
 * check() files the callback in mPending under a fresh id and spawns ask(); when that ends,
 * finish() takes the callback out and calls it. shutdown() stops the thread and answers whatever
 * is still filed as Unavailable. Removing the entry from the map is what gives the right to call
 * it, so no filed callback runs twice. mPendingMutex guards the map, the id counter and mStopped,
 * while the address parts are set in the constructor and then just read.
 */
#include "api/FacebookIdentityProvider.h"

// GCC 12 pairs Asio's coroutine frame allocator with the wrong delete and warns falsely (GCC bug 109224).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <openssl/ssl.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/rfc2818_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <cstdio>
#include <stdexcept>

#include "api/DebugTokenAnswer.h"
#include "api/FormFields.h"

namespace rummy::api {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::use_awaitable;

namespace {

// The id of a JSON value that may be a string or a number.
template <class Stream>
asio::awaitable<http::response<http::string_body>> roundTrip(Stream& stream,
                                                             const http::request<http::empty_body>& request) {
  co_await http::async_write(stream, request, use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // An answer over 64 KiB makes the read fail; the exception leaves ask() and the check ends as
  // Unavailable.
  parser.body_limit(64 * 1024);
  co_await http::async_read(stream, buffer, parser, use_awaitable);
  co_return parser.release();
}

}  // namespace

FacebookIdentityProvider::FacebookIdentityProvider(FacebookSettings settings)
    : mSettings(std::move(settings)), mTls(asio::ssl::context::tls_client) {
  if (mSettings.appId.empty() || mSettings.appSecret.empty())
    throw std::invalid_argument(
        "the facebook provider needs RUMMY_FACEBOOK_APP_ID and RUMMY_FACEBOOK_APP_SECRET in the environment");
  std::string_view url = mSettings.baseUrl;
  if (url.starts_with("https://")) {
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    mHttps = false;
    url.remove_prefix(7);
  } else {
    throw std::invalid_argument("the facebook base address must start with http:// or https://");
  }
  // Splits what follows the scheme: "localhost:8080/v1/" gives authority "localhost:8080" and
  // prefix "/v1". Trailing slashes go because ask() appends "/debug_token" with its own.
  auto slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  mPathPrefix = slash == std::string_view::npos ? "" : std::string(url.substr(slash));
  while (!mPathPrefix.empty() && mPathPrefix.back() == '/') mPathPrefix.pop_back();
  auto colon = authority.rfind(':');
  // A colon with a ']' after it belongs to an IPv6 address and is no port separator: "[::1]" has
  // no port, "[::1]:8080" has port 8080.
  bool hasPort = colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
  mHost = std::string(hasPort ? authority.substr(0, colon) : authority);
  mPort = hasPort ? std::string(authority.substr(colon + 1)) : (mHttps ? "443" : "80");
  // The brackets are address syntax only; the resolver takes the bare "::1".
  if (mHost.starts_with('[') && mHost.ends_with(']')) mHost = mHost.substr(1, mHost.size() - 2);
  // A '?' or '#' in the prefix would swallow the path and query that ask() appends.
  if (mHost.empty() || mPort.empty() || mPathPrefix.find_first_of("?#") != std::string::npos)
    throw std::invalid_argument("the facebook base address is not http(s)://host[:port][/path]");

  mTls.set_default_verify_paths();
  // Makes the handshake fail on a certificate that does not chain to the system's roots; the host
  // name is matched per connection in ask().
  mTls.set_verify_mode(asio::ssl::verify_peer);
  // The work guard keeps run() from returning while no check is under way, so the thread waits for
  // the next one until stop() is called. It starts last, once the fields it reads are set.
  mThread = std::thread([this] {
    auto work = asio::make_work_guard(mIo);
    mIo.run();
  });
}

FacebookIdentityProvider::~FacebookIdentityProvider() {
  shutdown();
}

void FacebookIdentityProvider::check(std::string token, Checked done) {
  std::uint64_t id;
  {
    std::lock_guard lock(mPendingMutex);
    if (mStopped) {
      done({TokenCheck::Outcome::Unavailable, {}});
      return;
    }
    id = mNextId++;
    // Filed before the coroutine is spawned, since the provider's thread could otherwise reach
    // finish() before the entry exists and the answer would be lost.
    mPending.emplace(id, std::move(done));
  }
  asio::co_spawn(mIo, ask(std::move(token)), [this, id](std::exception_ptr failure, TokenCheck result) {
    // Failed lookups, connections, handshakes and timeouts arrive here as exceptions. They say
    // nothing about the token, so the result is Unavailable and not Invalid.
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "[warn] api: facebook token check failed: %s\n", error.what());
      }
      result = {TokenCheck::Outcome::Unavailable, {}};
    }
    finish(id, std::move(result));
  });
}

void FacebookIdentityProvider::finish(std::uint64_t id, TokenCheck result) {
  Checked done;
  {
    std::lock_guard lock(mPendingMutex);
    auto found = mPending.find(id);
    if (found == mPending.end()) return;
    // Moved out under the lock but called after it is released, so the callback may start another
    // check() without deadlocking on mPendingMutex.
    done = std::move(found->second);
    mPending.erase(found);
  }
  done(std::move(result));
}

// The token is taken by value so that it lives in the coroutine's frame; a reference would dangle
// once check() returned and the coroutine was still suspended.
asio::awaitable<TokenCheck> FacebookIdentityProvider::ask(std::string token) {
  auto executor = co_await asio::this_coro::executor;
  asio::ip::tcp::resolver resolver(executor);
  auto endpoints = co_await resolver.async_resolve(mHost, mPort, use_awaitable);

  // Both values are percent-encoded, so a '&' or '+' in a token cannot split or alter the query;
  // the '|' between app id and secret goes out as "%7C". The final 11 means HTTP/1.1.
  http::request<http::empty_body> request{
      http::verb::get,
      mPathPrefix + "/debug_token?input_token=" + FormFields::encode(token) +
          "&access_token=" + FormFields::encode(mSettings.appId + "|" + mSettings.appSecret),
      11};
  request.set(http::field::host, mHost);
  request.set(http::field::user_agent, "rummy-server");

  http::response<http::string_body> response;
  if (mHttps) {
    beast::ssl_stream<beast::tcp_stream> stream(executor, mTls);
    // Sends the host name in the TLS hello, which servers that hold several certificates need to
    // pick the right one. It must be set before the handshake.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), mHost.c_str()))
      throw std::runtime_error("cannot set the TLS server name");
    stream.set_verify_callback(asio::ssl::rfc2818_verification(mHost));
    // Set once and not renewed, so connect, handshake, request and answer share one allowance,
    // 5000 ms by default.
    beast::get_lowest_layer(stream).expires_after(mSettings.timeout);
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, use_awaitable);
    co_await stream.async_handshake(asio::ssl::stream_base::client, use_awaitable);
    response = co_await roundTrip(stream, request);
  } else {
    beast::tcp_stream stream(executor);
    stream.expires_after(mSettings.timeout);
    co_await stream.async_connect(endpoints, use_awaitable);
    response = co_await roundTrip(stream, request);
  }

  co_return readDebugTokenAnswer(response.result_int(), response.body(), mSettings.appId);
}

// Later calls return at the flag, so the destructor may call this again after an explicit
// shutdown.
void FacebookIdentityProvider::shutdown() {
  {
    std::lock_guard lock(mPendingMutex);
    if (mStopped) return;
    // check() tests the flag under the same mutex, so no entry is added to mPending from here on.
    mStopped = true;
  }
  mIo.stop();
  // Once the thread is joined no finish() can run on it, and the entries left in the map are those
  // that still need an answer. That includes a check filed just before the flag was set whose
  // coroutine never got to run.
  if (mThread.joinable()) mThread.join();
  std::map<std::uint64_t, Checked> abandoned;
  {
    std::lock_guard lock(mPendingMutex);
    abandoned.swap(mPending);
  }
  // Called from the swapped-out map without holding the lock.
  for (auto& [id, done] : abandoned) done({TokenCheck::Outcome::Unavailable, {}});
}

}  // namespace rummy::api
