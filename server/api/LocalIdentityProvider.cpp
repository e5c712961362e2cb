#include "api/LocalIdentityProvider.h"

#include "api/AccessToken.h"

namespace rummy::api {

void LocalIdentityProvider::check(std::string token, Checked done) {
  TokenCheck result;
  try {
    if (auto user = userOf(token)) result = {TokenCheck::Outcome::Valid, user->id};
  } catch (const store::StoreError&) {
    result.outcome = TokenCheck::Outcome::Unavailable;
  }
  done(std::move(result));
}

std::optional<store::LocalUser> LocalIdentityProvider::userOf(std::string_view token) {
  if (token.empty()) return std::nullopt;
  return mStore.findLocalUserByTokenHash(AccessToken::digest(token));
}

void LocalIdentityProvider::login(std::string firstName,
                                  std::function<void(std::optional<LocalLogin>)> done) {
  LocalLogin login{AccessToken::generateUserId(), AccessToken::generate(), std::move(firstName)};
  store::LocalUser user{login.userId, login.firstName, AccessToken::digest(login.token)};
  mStore.addLocalUser(std::move(user),
                      [login = std::move(login), done = std::move(done)](bool durable) mutable {
                        done(durable ? std::optional<LocalLogin>(std::move(login)) : std::nullopt);
                      });
}

}  // namespace rummy::api
