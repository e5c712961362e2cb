#pragma once
// The social network's token check: asks the graph service's "debug_token" whether a user token is valid,
// was issued to this application, and for which user. The application's id and secret come from the
// environment and travel only inside the request to the graph service; they are never logged. The
// graph service's base address is a setting, so tests point it at a local stand-in.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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
  void ask(std::uint64_t id, const std::string& token);
  void finish(std::uint64_t id, TokenCheck result);

  FacebookSettings mSettings;
  std::string mDebugTokenUrl;  // without its query

  // The HTTP client and the thread that turns its io_context (FacebookIdentityProvider.cpp).
  struct Client;
  std::unique_ptr<Client> mClient;

  std::mutex mPendingMutex;
  std::map<std::uint64_t, Checked> mPending;  // checks whose answer is still owed
  std::uint64_t mNextId = 0;
  bool mStopped = false;
};

}  // namespace rummy::api
