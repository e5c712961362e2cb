#pragma once
// What the API services share: settings, the store, the identity provider, the per-address limit and the
// counters shown on /metrics. It shuts down once, whichever service the listener stops first.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "api/IdentityProvider.h"
#include "api/LocalIdentityProvider.h"
#include "api/RateLimiter.h"
#include "store/ProfileStore.h"

namespace rummy::api {

struct ApiSettings {
  std::string corsOrigin = "*";
  // Base address ("https://rummy.example.com") put before the stock avatar paths in answers; empty takes
  // the request's Host header when it is a plain host[:port].
  std::string publicUrl;
  double ratePerSecond = 20;
  double rateBurst = 40;
};

class ApiContext {
 public:
  // `local` is the local provider when it is the configured one (it also serves /auth/local), else null.
  ApiContext(ApiSettings settings, std::unique_ptr<store::ProfileStore> store,
             std::unique_ptr<IdentityProvider> identity, LocalIdentityProvider* local);
  ~ApiContext();

  const ApiSettings& settings() const { return mSettings; }
  store::ProfileStore& store() { return *mStore; }
  const store::ProfileStore& store() const { return *mStore; }
  IdentityProvider& identity() { return *mIdentity; }
  LocalIdentityProvider* localIdentity() { return mLocal; }
  RateLimiter& limiter() { return mLimiter; }
  const RateLimiter& limiter() const { return mLimiter; }

  bool closing() const { return mClosing.load(); }
  // Refuses new work, finishes queued writes and stops the provider's outgoing checks.
  void shutdown();

  void appendMetrics(std::string& out) const;

  std::atomic<std::uint64_t> readRequests{0};
  std::atomic<std::uint64_t> writeRequests{0};
  std::atomic<std::uint64_t> refusedWrites{0};  // token missing, forged or someone else's
  std::atomic<std::uint64_t> badRequests{0};

 private:
  ApiSettings mSettings;
  std::unique_ptr<store::ProfileStore> mStore;
  std::unique_ptr<IdentityProvider> mIdentity;
  LocalIdentityProvider* mLocal;
  RateLimiter mLimiter;
  std::atomic<bool> mClosing{false};
  std::once_flag mShutdownOnce;
};

}  // namespace rummy::api
