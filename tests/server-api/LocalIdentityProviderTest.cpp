// Local logins over a real store, in virtual time: their sliding lifetime, the sweep of expired ones, and
// tokens checked from memory with the store read only off the caller's thread.

#include "api/LocalIdentityProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "api/AccessToken.h"
#include "platform-services/TempFolder.h"
#include "store/SqliteProfileStore.h"

namespace rummy::api {
namespace {

using namespace std::chrono_literals;

// The real store, counting the token reads that reach it and noting the thread of the last one.
class CountingStore : public store::ProfileStore {
 public:
  // Keeps a reference only, so the inner store has to outlive this wrapper.
  explicit CountingStore(store::ProfileStore& inner) : mInner(inner) {}

  // The one call that is counted; the others pass straight through, so profile reads and writes do
  // not disturb the numbers the tests compare.
  std::optional<store::LocalUser> findLocalUserByTokenHash(std::string_view tokenHash) override {
    ++tokenReads;
    lastReader = std::this_thread::get_id();
    return mInner.findLocalUserByTokenHash(tokenHash);
  }
  std::optional<store::Profile> findProfile(std::string_view id) override { return mInner.findProfile(id); }
  std::vector<store::Profile> randomProfiles(std::string_view excludedId, int count) override {
    return mInner.randomProfiles(excludedId, count);
  }
  void saveProfile(store::Profile profile, WriteDone done) override {
    mInner.saveProfile(std::move(profile), std::move(done));
  }
  void addLocalUser(store::LocalUser user, WriteDone done) override {
    mInner.addLocalUser(std::move(user), std::move(done));
  }
  void touchLocalUser(std::string id, std::int64_t unixSeconds, WriteDone done) override {
    mInner.touchLocalUser(std::move(id), unixSeconds, std::move(done));
  }
  void removeLocalUsersUnusedSince(std::int64_t unixSeconds, WriteDone done) override {
    mInner.removeLocalUsersUnusedSince(unixSeconds, std::move(done));
  }
  std::string writeProblem() const override { return mInner.writeProblem(); }
  store::StoreCounters counters() const override { return mInner.counters(); }
  void close() override { mInner.close(); }

  // Atomic because a lookup may raise it on another thread than the test's.
  std::atomic<int> tokenReads{0};
  // A plain field: it is written before the lookup returns, and the tests read it only after the
  // answer has come through a future, which orders the two.
  std::thread::id lastReader;

 private:
  store::ProfileStore& mInner;
};

// The providers made here share one store and one clock, mNow, which moves only when a test
// advances it. Two of them therefore act like two nodes that differ just in what each keeps in
// memory.
class LocalIdentityProviderTest : public ::testing::Test {
 protected:
  static std::unique_ptr<store::SqliteProfileStore> openStore(const platform::testing::TempFolder& folder) {
    store::SqliteStoreOptions options;
    options.path = (folder.path() / "profiles.sqlite").string();
    return std::make_unique<store::SqliteProfileStore>(std::move(options));
  }

  // The clock reads mNow through this fixture at each call, so advancing mNow also affects
  // providers that already exist.
  LocalIdentityProvider provider(std::chrono::seconds lifetime) {
    return LocalIdentityProvider(*mStore, lifetime, [this] { return mNow; });
  }
  // A second node's provider over the same store: it has seen none of the first one's logins.
  LocalIdentityProvider counted(std::chrono::seconds lifetime) {
    return LocalIdentityProvider(mCounting, lifetime, [this] { return mNow; });
  }
  // Waits until the login has been answered. A failed login is reported and replaced by an empty
  // one, so the test goes on without reading an empty optional.
  LocalLogin login(LocalIdentityProvider& identity) {
    std::promise<std::optional<LocalLogin>> done;
    identity.login("Ann", [&](std::optional<LocalLogin> login) { done.set_value(std::move(login)); });
    auto login = done.get_future().get();
    EXPECT_TRUE(login);
    return login.value_or(LocalLogin{});
  }
  // Returns the outcome only once the store has caught up, so a test may move the clock, ask
  // another provider or read the store directly right afterwards.
  TokenCheck::Outcome check(LocalIdentityProvider& identity, const std::string& token) {
    std::promise<TokenCheck> answered;
    identity.check(token, [&](TokenCheck answer) {
      // Noted before the promise is filled, so the value is visible to the test once get()
      // returns.
      mAnsweredOn = std::this_thread::get_id();
      answered.set_value(std::move(answer));
    });
    const auto outcome = answered.get_future().get().outcome;
    // The use it records is queued; the next write lands after it.
    std::promise<bool> barrier;
    // Goes to mStore directly and rewrites the same "barrier" profile each time, touching neither
    // the logins nor the count of token reads.
    mStore->saveProfile({"barrier", "B", "", 0}, [&](bool durable) { barrier.set_value(durable); });
    EXPECT_TRUE(barrier.get_future().get());
    return outcome;
  }
  // Asks through lookUp() instead of check(). There is no barrier here, so a use it records may
  // still be queued when this returns.
  bool live(LocalIdentityProvider& identity, const std::string& token) {
    std::promise<LoginLookup> found;
    identity.lookUp(token, [&](LoginLookup lookup) { found.set_value(std::move(lookup)); });
    return found.get_future().get().outcome == TokenCheck::Outcome::Valid;
  }

  platform::testing::TempFolder mFolder;
  // The order of these members matters: the store opens a file inside mFolder and mCounting refers
  // to the store. Destruction runs in reverse, so the store is gone before its folder.
  std::unique_ptr<store::SqliteProfileStore> mStore = openStore(mFolder);
  CountingStore mCounting{*mStore};
  std::thread::id mAnsweredOn;
  // A fixed start date keeps the results independent of the day the tests run.
  std::chrono::system_clock::time_point mNow{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}};
};

// In days: login at 0, uses at 9 and 18, last check at 28 and one second. Day 18 is beyond ten
// days from the login but only nine from the last use, so it passes; the last check comes ten days
// and one second after a use and fails.
TEST_F(LocalIdentityProviderTest, ALoginLastsItsLifetimeAfterItsLastUse) {
  auto identity = provider(std::chrono::days(10));
  const auto ann = login(identity);
  mNow += std::chrono::days(9);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid);
  mNow += std::chrono::days(9);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid) << "nine days after its last use";
  EXPECT_TRUE(live(identity, ann.token)) << "a use through /me counts as well";
  mNow += std::chrono::days(10) + 1s;
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Invalid)
      << "unused for longer than its lifetime";
  EXPECT_FALSE(live(identity, ann.token));
}

// The old login was last used on day 0. On day 11 it is past its ten days, and the check of the
// fresh login sets off the sweep that deletes it.
TEST_F(LocalIdentityProviderTest, ExpiredLoginsAreDeletedAndTheirProfilesStay) {
  auto identity = provider(std::chrono::days(10));
  const auto old = login(identity);
  ASSERT_EQ(check(identity, old.token), TokenCheck::Outcome::Valid);  // sweeps once now: nothing expired
  std::promise<bool> saved;
  // The profile carries the login's own user id and is durable before time moves on, so it is
  // there for a sweep that went too far to delete.
  mStore->saveProfile({old.userId, "Ann", "", 500}, [&](bool durable) { saved.set_value(durable); });
  ASSERT_TRUE(saved.get_future().get());
  mNow += std::chrono::days(11);
  const auto fresh = login(identity);
  // The first use more than an hour after the last sweep sweeps again.
  EXPECT_EQ(check(identity, fresh.token), TokenCheck::Outcome::Valid);
  // Gone from the store itself, not only refused as too old.
  EXPECT_FALSE(mStore->findLocalUserByTokenHash(AccessToken::digest(old.token)));
  // The sweep has to spare a login made at the current time. check() has already waited for its
  // barrier write, so a deletion queued before that shows in these direct reads.
  EXPECT_TRUE(mStore->findLocalUserByTokenHash(AccessToken::digest(fresh.token)));
  EXPECT_EQ(mStore->findProfile(old.userId)->score, 500) << "the profile outlives the login";
}

TEST_F(LocalIdentityProviderTest, AKeptLoginIsCheckedFromMemoryAndAnyOtherIsReadOffTheCallersThread) {
  auto identity = counted(std::chrono::days(10));
  const auto ann = login(identity);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid);
  EXPECT_EQ(mCounting.tokenReads, 0) << "a login is kept from the moment it is durable";
  EXPECT_EQ(mAnsweredOn, std::this_thread::get_id()) << "answered at once";

  // Same store but an empty memory: the first check has to read, and the answer then comes on
  // another thread. The second is served from memory, so the shared count stays at 1.
  auto otherNode = counted(std::chrono::days(10));
  EXPECT_EQ(check(otherNode, ann.token), TokenCheck::Outcome::Valid);
  EXPECT_EQ(mCounting.tokenReads, 1);
  EXPECT_NE(mCounting.lastReader, std::this_thread::get_id());
  EXPECT_NE(mAnsweredOn, std::this_thread::get_id());
  EXPECT_EQ(check(otherNode, ann.token), TokenCheck::Outcome::Valid);
  EXPECT_EQ(mCounting.tokenReads, 1) << "read once, then kept";

  // A token not in memory is looked up before it is called Invalid. That answer is not reused:
  // after shutdown() the same token gives Unavailable, since without a lookup nobody can say
  // whether it exists.
  EXPECT_EQ(check(identity, "forged"), TokenCheck::Outcome::Invalid);
  identity.shutdown();
  EXPECT_EQ(check(identity, "forged"), TokenCheck::Outcome::Unavailable) << "no lookup once stopped";
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid) << "a kept login needs no lookup";
}

// On day 12 the first node knows only of the login on day 0, which looks expired after ten days.
// The store has the use on day 9, three days ago, so a refusal from memory alone would log out an
// active user.
TEST_F(LocalIdentityProviderTest, AKeptLoginThatLooksExpiredIsReadAgainForItsUseElsewhere) {
  auto identity = counted(std::chrono::days(10));
  const auto ann = login(identity);
  // Built on the uncounted store, so its own reads do not show in tokenReads.
  auto otherNode = provider(std::chrono::days(10));
  mNow += std::chrono::days(9);
  ASSERT_EQ(check(otherNode, ann.token), TokenCheck::Outcome::Valid);  // its use reaches the store
  mNow += std::chrono::days(3);
  const int reads = mCounting.tokenReads;
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid) << "used three days ago elsewhere";
  // Exactly one more read: the expired look in memory led to a single lookup.
  EXPECT_EQ(mCounting.tokenReads, reads + 1);
}

// Zero means no expiry, not immediate expiry: after 3650 days without a use the token still
// passes.
TEST_F(LocalIdentityProviderTest, ALifetimeOfZeroKeepsLoginsForEver) {
  auto identity = provider(0s);
  const auto ann = login(identity);
  mNow += std::chrono::days(3650);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid);
}

}  // namespace
}  // namespace rummy::api
