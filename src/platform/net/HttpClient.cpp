/*
 * Turns each get or post into its own HttpExchange and hands it everything it needs. The client
 * keeps only weak pointers, used to count running requests and to abandon them on destruction;
 * pending handlers keep an exchange alive. The TLS state is shared by all exchanges of a client
 * and is prepared once.
 */
#include "platform/net/HttpClient.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/ssl/context.hpp>
#include <cstdio>
#include <mutex>

#include "platform/net/HttpExchange.h"

namespace rummy::platform {

// Reading the system's certificate store takes a while: it is done on the first https request, not when
// the client is made at start-up.
struct HttpClient::Tls {
  std::once_flag prepared;
  std::shared_ptr<boost::asio::ssl::context> context;
  std::string error;  // why there is no context
};

HttpClient::HttpClient(boost::asio::io_context& io, HttpClientOptions options)
    : mIo(io), mOptions(std::move(options)), mTls(std::make_shared<Tls>()) {}

namespace {

// Leaves either a context or an error, never both: the context is published only after every
// checked step has passed.
void prepareTls(HttpClient::Tls& state, const std::string& extraCaFile) {
  auto tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(tls->native_handle(), TLS1_2_VERSION);
  boost::system::error_code error;
  tls->set_verify_mode(boost::asio::ssl::verify_peer, error);
  if (!error) tls->set_default_verify_paths(error);
  if (error) {
    state.error = "the system's certificate store cannot be used: " + error.message();
  } else if (!extraCaFile.empty()) {
    // An extra file that does not load disables https altogether instead of falling back to the
    // system's certificates alone.
    tls->load_verify_file(extraCaFile, error);
    if (error) state.error = "cannot load " + extraCaFile + ": " + error.message();
  }
  if (state.error.empty()) {
    state.context = std::move(tls);
  } else {
    std::fprintf(stderr, "[error] http: %s; https requests will fail\n", state.error.c_str());
  }
}

}  // namespace

HttpClient::~HttpClient() {
  // An abandoned exchange may live on until its cancelled handlers have run.
  for (const auto& weak : mExchanges) {
    if (auto exchange = weak.lock()) exchange->abandon();
  }
}

void HttpClient::get(std::string_view url, const HttpHeaders& headers, HttpCallback callback) {
  start(false, url, {}, headers, std::move(callback));
}

void HttpClient::post(std::string_view url, const FormFields& form, const HttpHeaders& headers,
                      HttpCallback callback) {
  start(true, url, encodeForm(form), headers, std::move(callback));
}

std::size_t HttpClient::inFlight() const {
  return static_cast<std::size_t>(std::count_if(mExchanges.begin(), mExchanges.end(), [](const auto& weak) {
    auto exchange = weak.lock();
    // A finished exchange can still be alive while cancelled handlers hold it, so being alive is
    // not enough to count.
    return exchange && !exchange->finished();
  }));
}

void HttpClient::start(bool isPost, std::string_view url, std::string body, const HttpHeaders& headers,
                       HttpCallback callback) {
  // Drops entries of destroyed exchanges, so the list does not grow with every request ever made.
  std::erase_if(mExchanges, [](const auto& weak) { return weak.expired(); });

  HttpExchange::Setup setup;
  setup.isPost = isPost;
  setup.url = parseUrl(url);  // a bad address fails from the exchange, so it reports like any other failure
  setup.body = std::move(body);
  setup.headers = headers;
  setup.options = mOptions;
  // Captures the shared state and a copy of the path instead of `this`, so it does not depend on
  // the client's lifetime. A failed preparation is not repeated: later https requests get the same
  // error.
  setup.tls = [state = mTls, extraCaFile = mOptions.extraCaFile](std::string& whyNot) {
    std::call_once(state->prepared, [&] { prepareTls(*state, extraCaFile); });
    whyNot = state->error;
    return state->context;
  };
  setup.callback = std::move(callback);
  auto exchange = std::make_shared<HttpExchange>(mIo, std::move(setup));
  mExchanges.push_back(exchange);
  exchange->start();
}

}  // namespace rummy::platform
