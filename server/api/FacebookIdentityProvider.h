#pragma once
// The social network's token check: asks the graph service's "debug_token" whether a user token is valid,
// was issued to this application, and for which user. The application's id and secret come from the
// environment and travel only inside the request to the graph service; they are never logged. The
// graph service's base address is a setting, so tests point it at a local stand-in.

#include <utility>  // before Asio: its awaitable uses std::exchange

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "api/IdentityProvider.h"

namespace rummy::api {

struct FacebookSettings {
  std::string baseUrl = "https://graph.facebook.com";
  std::string appId;
  std::string appSecret;
  std::chrono::milliseconds timeout{5000};
};

class FacebookIdentityProvider : public IdentityProvider {
 public:
  // Throws std::invalid_argument for a base address that is not http(s)://host[:port][/path] or for
  // missing credentials.
  explicit FacebookIdentityProvider(FacebookSettings settings);
  ~FacebookIdentityProvider() override;

  void check(std::string token, Checked done) override;
  void shutdown() override;

 private:
  boost::asio::awaitable<TokenCheck> ask(std::string token);
  void finish(std::uint64_t id, TokenCheck result);

  FacebookSettings mSettings;
  bool mHttps = true;
  std::string mHost;
  std::string mPort;
  std::string mPathPrefix;

  // The TLS context outlives the io_context, whose pending coroutine frames still hold streams on it.
  boost::asio::ssl::context mTls;
  boost::asio::io_context mIo;
  std::thread mThread;

  std::mutex mPendingMutex;
  std::map<std::uint64_t, Checked> mPending;  // checks whose answer is still owed
  std::uint64_t mNextId = 0;
  bool mStopped = false;
};

}  // namespace rummy::api
