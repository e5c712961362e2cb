/*
 * Issues tokens and resolves them to users through a cache in front of the store. lookUp() answers
 * from the cache when it can and otherwise queues readThrough(); check() is the same lookup cut
 * down to the user id. A successful lookup passes through recordUse(), which extends the login and
 * may start a sweep of expired ones.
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

bool LocalIdentityProvider::expired(const store::LocalUser& user, std::int64_t now) const {
  // The limit itself is still alive: with a lifetime of 3600, a login idle for 3600 seconds passes
  // and one idle for 3601 is expired.
  return mLifetime > 0 && now - user.lastUsedAt > mLifetime;
}

void LocalIdentityProvider::check(std::string token, Checked done) {
  lookUp(token, [done = std::move(done)](LoginLookup found) {
    done({found.outcome,
          found.outcome == TokenCheck::Outcome::Valid ? std::move(found.user.id) : std::string()});
  });
}

void LocalIdentityProvider::shutdown() {
  mReads.stop();
}

void LocalIdentityProvider::lookUp(std::string_view token, Found done) {
  if (token.empty()) return done({});
  std::string tokenHash = AccessToken::digest(token);
  const std::int64_t at = now();
  if (auto kept = mCache.find(tokenHash)) {
    if (!expired(*kept, at)) {
      // Must come before the next line, which moves the user out of `kept`.
      recordUse(*kept, at);
      return done({TokenCheck::Outcome::Valid, std::move(*kept)});
    }
    mCache.forget(tokenHash);
  }
  // `done` is copied, not moved, because it is needed again below when the queue refuses the read.
  auto read = [this, tokenHash = std::move(tokenHash), done]() mutable { done(readThrough(tokenHash)); };
  if (!mReads.submit(std::move(read))) done({TokenCheck::Outcome::Unavailable, {}});
}

LoginLookup LocalIdentityProvider::readThrough(const std::string& tokenHash) {
  std::optional<store::LocalUser> user;
  try {
    user = mStore.findLocalUserByTokenHash(tokenHash);
  } catch (const store::StoreError&) {
    return {TokenCheck::Outcome::Unavailable, {}};
  }
  // The clock is read again, since this read may have waited in the queue.
  const std::int64_t at = now();
  if (!user || expired(*user, at)) return {};
  // Stored before recordUse(), whose mCache.used() changes an entry only if it is present.
  mCache.put(*user);
  recordUse(*user, at);
  return {TokenCheck::Outcome::Valid, std::move(*user)};
}

// A use moves the login on, written at most once per hundredth of the lifetime.
void LocalIdentityProvider::recordUse(const store::LocalUser& user, std::int64_t now) {
  if (mLifetime <= 0) return;
  sweepWhenDue(now);
  // With a lifetime of 86400 the step is 864 seconds, so a use 863 seconds after the recorded one
  // writes nothing.
  if (now - user.lastUsedAt < mLifetime / 100) return;
  // The cache moves on first, so lookups that follow see the new time and do not write again.
  mCache.used(user.tokenHash, now);
  mStore.touchLocalUser(user.id, now, nullptr);
}

// Piggy-backs on traffic: a server nobody uses has nothing to sweep for.
void LocalIdentityProvider::sweepWhenDue(std::int64_t now) {
  // The thread whose exchange succeeds does the sweep; one that loses the race gets the new time
  // in `last` and leaves at the interval test.
  std::int64_t last = mLastSweep.load();
  do {
    if (now - last < SWEEP_EVERY_SECONDS) return;
  } while (!mLastSweep.compare_exchange_weak(last, now));
  mStore.removeLocalUsersUnusedSince(now - mLifetime, nullptr);
}

void LocalIdentityProvider::login(std::string firstName,
                                  std::function<void(std::optional<LocalLogin>)> done) {
  LocalLogin login{AccessToken::generateUserId(), AccessToken::generate(), std::move(firstName)};
  store::LocalUser user{login.userId, login.firstName, AccessToken::digest(login.token), now()};
  // A copy for the cache, since `user` itself is moved into the store.
  auto kept = user;
  mStore.addLocalUser(std::move(user), [this, kept = std::move(kept), login = std::move(login),
                                        done = std::move(done)](bool durable) mutable {
    if (durable) mCache.put(kept);
    done(durable ? std::optional<LocalLogin>(std::move(login)) : std::nullopt);
  });
}

}  // namespace rummy::api
