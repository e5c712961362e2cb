/*
 * Issues logins and later resolves their tokens back to users through the profile store. A token
 * is found only by hashing it again, as login stored nothing but its digest. With a positive
 * lifetime, a lookup also runs the periodic sweep when it is due and renews the login's last use.
 */
#include "api/LocalIdentityProvider.h"

#include "api/AccessToken.h"

namespace rummy::api {
namespace {

constexpr std::int64_t SWEEP_EVERY_SECONDS = 3600;

}  // namespace

LocalIdentityProvider::LocalIdentityProvider(store::ProfileStore& store, std::chrono::seconds lifetime,
                                             Clock clock)
    : mStore(store), mLifetime(lifetime.count()), mClock(std::move(clock)) {}

std::int64_t LocalIdentityProvider::now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(mClock().time_since_epoch()).count();
}

void LocalIdentityProvider::check(std::string token, Checked done) {
  TokenCheck result;
  try {
    if (auto user = userOf(token)) result = {TokenCheck::Outcome::Valid, user->id};
  } catch (const store::StoreError&) {
    // A failed store read is reported apart from a bad token, so the caller can answer
    // "unavailable" instead of refusing the login.
    result.outcome = TokenCheck::Outcome::Unavailable;
  }
  done(std::move(result));
}

std::optional<store::LocalUser> LocalIdentityProvider::userOf(std::string_view token) {
  if (token.empty()) return std::nullopt;
  auto user = mStore.findLocalUserByTokenHash(AccessToken::digest(token));
  if (!user || mLifetime <= 0) return user;
  const std::int64_t at = now();
  sweepWhenDue(at);
  if (at - user->lastUsedAt > mLifetime) return std::nullopt;
  // With 90 days (7,776,000 s) the write is due after 77,760 s, about 21.6 hours; below 100 s the
  // quotient is 0 and every accepted use writes.
  if (at - user->lastUsedAt >= mLifetime / 100) mStore.touchLocalUser(user->id, at, nullptr);
  return user;
}

// Piggy-backs on traffic: a server nobody uses has nothing to sweep for.
void LocalIdentityProvider::sweepWhenDue(std::int64_t now) {
  {
    // The lock covers only the timestamp: the first thread past the hour claims the sweep, and
    // others return without waiting for the delete.
    std::lock_guard lock(mSweepMutex);
    if (now - mLastSweep < SWEEP_EVERY_SECONDS) return;
    mLastSweep = now;
  }
  mStore.removeLocalUsersUnusedSince(now - mLifetime, nullptr);
}

void LocalIdentityProvider::login(std::string firstName,
                                  std::function<void(std::optional<LocalLogin>)> done) {
  LocalLogin login{AccessToken::generateUserId(), AccessToken::generate(), std::move(firstName)};
  // Copies the fields before login is moved into the callback below.
  store::LocalUser user{login.userId, login.firstName, AccessToken::digest(login.token), now()};
  mStore.addLocalUser(std::move(user),
                      [login = std::move(login), done = std::move(done)](bool durable) mutable {
                        done(durable ? std::optional<LocalLogin>(std::move(login)) : std::nullopt);
                      });
}

}  // namespace rummy::api
