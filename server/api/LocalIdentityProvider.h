#pragma once
// The identity provider rummy-server runs itself, for play on a laptop without the social network: a
// login with a display name issues a new user id and a random token; only the token's SHA-256 is stored.
//
// A login lasts `lifetime` after its last use (sliding): each use moves it on, written at most once per
// hundredth of the lifetime so that reads do not turn into writes. An expired token is refused like a forged
// one, and expired logins are deleted now and then; their profiles stay, readable by everyone and no longer
// writable (a login has no password, so nobody can take an expired id back).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "api/IdentityProvider.h"
#include "store/ProfileStore.h"

namespace rummy::api {

struct LocalLogin {
  std::string userId;
  std::string token;
  std::string firstName;
};

class LocalIdentityProvider : public IdentityProvider {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // A zero `lifetime` keeps logins for ever.
  LocalIdentityProvider(store::ProfileStore& store, std::chrono::seconds lifetime,
                        Clock clock = &std::chrono::system_clock::now);

  void check(std::string token, Checked done) override;

  // Creates the user; `done` gets the login once it is durable, nothing when the store refused it.
  void login(std::string firstName, std::function<void(std::optional<LocalLogin>)> done);
  // The user a live token belongs to, read synchronously (a use: it keeps the login alive); throws
  // store::StoreError when the store cannot answer.
  std::optional<store::LocalUser> userOf(std::string_view token);

 private:
  std::int64_t now() const;
  void sweepWhenDue(std::int64_t now);

  store::ProfileStore& mStore;
  std::int64_t mLifetime;  // seconds
  Clock mClock;
  std::mutex mSweepMutex;
  std::int64_t mLastSweep = 0;
};

}  // namespace rummy::api
