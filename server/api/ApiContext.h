#pragma once
// What the API services share: settings, the store, the identity provider, the rate limits and the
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

// A token bucket's refill a second and its size; a rate of 0 switches it off.
struct RateSetting {
  double perSecond = 0;
  double burst = 1;
};

struct ApiSettings {
  std::string corsOrigin = "*";
  // Base address ("https://rummy.example.com") put before the stock avatar paths in answers; empty takes
  // the server address the connection reached.
  std::string publicUrl;
  // Many players may share one address behind a carrier's NAT: the per-address limits are sized for a few
  // hundred of them, and only the per-user one is tight.
  RateSetting perAddress{200, 400};       // every request: the ceiling against floods
  RateSetting writesPerAddress{50, 100};  // logins and profile writes, before any token is checked
  RateSetting writesPerUser{2, 10};       // profile writes of one authenticated user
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
  RateLimiter& addressWrites() { return mAddressWrites; }
  RateLimiter& userWrites() { return mUserWrites; }
  // Empty while the store can write.
  std::string healthProblem() const;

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
  RateLimiter mAddressWrites;
  RateLimiter mUserWrites;
  std::atomic<bool> mClosing{false};
  std::once_flag mShutdownOnce;
};

}  // namespace rummy::api
