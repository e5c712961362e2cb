// Local logins over a real store, in virtual time: their sliding lifetime and the sweep of expired ones.

#include "api/LocalIdentityProvider.h"

#include <gtest/gtest.h>

#include <future>

#include "api/AccessToken.h"
#include "platform-services/TempFolder.h"
#include "store/SqliteProfileStore.h"

namespace rummy::api {
namespace {

using namespace std::chrono_literals;

class LocalIdentityProviderTest : public ::testing::Test {
 protected:
  LocalIdentityProviderTest() {
    store::SqliteStoreOptions options;
    options.path = (mFolder.path() / "profiles.sqlite").string();
    mStore = std::make_unique<store::SqliteProfileStore>(std::move(options));
  }

  LocalIdentityProvider provider(std::chrono::seconds lifetime) {
    return LocalIdentityProvider(*mStore, lifetime, [this] { return mNow; });
  }
  LocalLogin login(LocalIdentityProvider& identity) {
    std::promise<std::optional<LocalLogin>> done;
    identity.login("Ann", [&](std::optional<LocalLogin> login) { done.set_value(std::move(login)); });
    auto login = done.get_future().get();
    EXPECT_TRUE(login);
    return login.value_or(LocalLogin{});
  }
  TokenCheck::Outcome check(LocalIdentityProvider& identity, const std::string& token) {
    TokenCheck result;
    identity.check(token, [&](TokenCheck answer) { result = std::move(answer); });
    // The use it records is queued; the next write lands after it.
    std::promise<bool> barrier;
    mStore->saveProfile({"barrier", "B", "", 0}, [&](bool durable) { barrier.set_value(durable); });
    EXPECT_TRUE(barrier.get_future().get());
    return result.outcome;
  }

  platform::testing::TempFolder mFolder;
  std::unique_ptr<store::SqliteProfileStore> mStore;
  std::chrono::system_clock::time_point mNow{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}};
};

TEST_F(LocalIdentityProviderTest, ALoginLastsItsLifetimeAfterItsLastUse) {
  auto identity = provider(std::chrono::days(10));
  const auto ann = login(identity);
  mNow += std::chrono::days(9);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid);
  mNow += std::chrono::days(9);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid) << "nine days after its last use";
  EXPECT_TRUE(identity.userOf(ann.token)) << "a use through /me counts as well";
  mNow += std::chrono::days(10) + 1s;
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Invalid)
      << "unused for longer than its lifetime";
  EXPECT_FALSE(identity.userOf(ann.token));
}

TEST_F(LocalIdentityProviderTest, ExpiredLoginsAreDeletedAndTheirProfilesStay) {
  auto identity = provider(std::chrono::days(10));
  const auto old = login(identity);
  ASSERT_EQ(check(identity, old.token), TokenCheck::Outcome::Valid);  // sweeps once now: nothing expired
  std::promise<bool> saved;
  mStore->saveProfile({old.userId, "Ann", "", 500}, [&](bool durable) { saved.set_value(durable); });
  ASSERT_TRUE(saved.get_future().get());
  mNow += std::chrono::days(11);
  const auto fresh = login(identity);
  // The first use more than an hour after the last sweep sweeps again.
  EXPECT_EQ(check(identity, fresh.token), TokenCheck::Outcome::Valid);
  // Gone from the store itself, not only refused as too old.
  EXPECT_FALSE(mStore->findLocalUserByTokenHash(AccessToken::digest(old.token)));
  EXPECT_TRUE(mStore->findLocalUserByTokenHash(AccessToken::digest(fresh.token)));
  EXPECT_EQ(mStore->findProfile(old.userId)->score, 500) << "the profile outlives the login";
}

TEST_F(LocalIdentityProviderTest, ALifetimeOfZeroKeepsLoginsForEver) {
  auto identity = provider(0s);
  const auto ann = login(identity);
  mNow += std::chrono::days(3650);
  EXPECT_EQ(check(identity, ann.token), TokenCheck::Outcome::Valid);
}

}  // namespace
}  // namespace rummy::api
