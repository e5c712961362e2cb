#include "platform/net/HttpClient.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/ssl/context.hpp>
#include <cstdio>

#include "platform/net/HttpExchange.h"

namespace rummy::platform {

HttpClient::HttpClient(boost::asio::io_context& io, HttpClientOptions options)
    : mIo(io), mOptions(std::move(options)) {
  auto tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(tls->native_handle(), TLS1_2_VERSION);
  boost::system::error_code error;
  tls->set_verify_mode(boost::asio::ssl::verify_peer, error);
  if (!error) tls->set_default_verify_paths(error);
  if (error) {
    mTlsSetupError = "the system's certificate store cannot be used: " + error.message();
  } else if (!mOptions.extraCaFile.empty()) {
    tls->load_verify_file(mOptions.extraCaFile, error);
    if (error) mTlsSetupError = "cannot load " + mOptions.extraCaFile + ": " + error.message();
  }
  if (mTlsSetupError.empty()) {
    mTls = std::move(tls);
  } else {
    std::fprintf(stderr, "[error] http: %s; https requests will fail\n", mTlsSetupError.c_str());
  }
}

HttpClient::~HttpClient() {
  for (const auto& weak : mExchanges) {
    if (auto exchange = weak.lock()) exchange->abandon();
  }
}

void HttpClient::get(std::string_view url, HttpCallback callback) {
  start(false, url, {}, {}, std::move(callback));
}

void HttpClient::get(std::string_view url, const HttpHeaders& headers, HttpCallback callback) {
  start(false, url, {}, headers, std::move(callback));
}

void HttpClient::post(std::string_view url, const FormFields& form, HttpCallback callback) {
  start(true, url, encodeForm(form), {}, std::move(callback));
}

void HttpClient::post(std::string_view url, const FormFields& form, const HttpHeaders& headers,
                      HttpCallback callback) {
  start(true, url, encodeForm(form), headers, std::move(callback));
}

std::size_t HttpClient::inFlight() const {
  return static_cast<std::size_t>(std::count_if(mExchanges.begin(), mExchanges.end(), [](const auto& weak) {
    auto exchange = weak.lock();
    return exchange && !exchange->finished();
  }));
}

void HttpClient::start(bool isPost, std::string_view url, std::string body, const HttpHeaders& headers,
                       HttpCallback callback) {
  std::erase_if(mExchanges, [](const auto& weak) { return weak.expired(); });

  HttpExchange::Setup setup;
  setup.isPost = isPost;
  setup.url = parseUrl(url);  // a bad address fails from the exchange, so it reports like any other failure
  setup.body = std::move(body);
  setup.headers = headers;
  setup.options = mOptions;
  setup.tls = mTls;
  setup.tlsUnavailable = mTlsSetupError;
  setup.callback = std::move(callback);
  auto exchange = std::make_shared<HttpExchange>(mIo, std::move(setup));
  mExchanges.push_back(exchange);
  exchange->start();
}

}  // namespace rummy::platform
