#pragma once
// The identity provider rummy-server runs itself, for play on a laptop without the social network: a
// login with a display name issues a new user id and a random token; only the token's SHA-256 is stored.
//
// A login lasts `lifetime` after its last use (sliding): each use moves it on, written at most once per
// hundredth of the lifetime so that reads do not turn into writes. An expired token is refused like a forged
// one, and expired logins are deleted now and then; their profiles stay, readable by everyone and no longer
// writable (a login has no password, so nobody can take an expired id back).
//
// Tokens are checked from memory: the logins lately used are kept (a login from the moment it is durable),
// and a token not kept is looked up on the provider's own thread, never on the caller's. A kept login that
// looks expired is read again, since another node may have used it since.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "api/IdentityProvider.h"
#include "api/LoginCache.h"
#include "api/StoreReadThread.h"
#include "store/ProfileStore.h"

namespace rummy::api {

struct LocalLogin {
  std::string userId;
  std::string token;
  std::string firstName;
};

// Whom a token belongs to: `user` is set when the outcome is Valid.
struct LoginLookup {
  TokenCheck::Outcome outcome = TokenCheck::Outcome::Invalid;
  store::LocalUser user;
};

class LocalIdentityProvider : public IdentityProvider {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Called exactly once: on the caller's thread when the login was kept, else on the provider's own.
  using Found = std::function<void(LoginLookup)>;

  static constexpr std::size_t CACHED_LOGINS = 65536;
  // Lookups waiting for the store at once; past it a check answers Unavailable.
  static constexpr std::size_t MAX_QUEUED_LOOKUPS = 4096;

  // A zero `lifetime` keeps logins for ever.
  LocalIdentityProvider(store::ProfileStore& store, std::chrono::seconds lifetime,
                        Clock clock = &std::chrono::system_clock::now);

  void check(std::string token, Checked done) override;
  void shutdown() override;

  // Creates the user; `done` gets the login once it is durable, nothing when the store refused it.
  void login(std::string firstName, std::function<void(std::optional<LocalLogin>)> done);
  // The user a live token belongs to (a use: it keeps the login alive).
  void lookUp(std::string_view token, Found done);

 private:
  std::int64_t now() const;
  bool expired(const store::LocalUser& user, std::int64_t now) const;
  // On the provider's thread.
  LoginLookup readThrough(const std::string& tokenHash);
  void recordUse(const store::LocalUser& user, std::int64_t now);
  void sweepWhenDue(std::int64_t now);

  store::ProfileStore& mStore;
  std::int64_t mLifetime;  // seconds
  Clock mClock;
  std::atomic<std::int64_t> mLastSweep{0};
  LoginCache mCache{CACHED_LOGINS};
  StoreReadThread mReads{MAX_QUEUED_LOOKUPS};  // last: its thread may still use the rest until joined
};

}  // namespace rummy::api
