#pragma once
// The identity provider rummy-server runs itself, for play on a laptop without the social network: a
// login with a display name issues a new user id and a random token; only the token's SHA-256 is stored.

#include <functional>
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
  explicit LocalIdentityProvider(store::ProfileStore& store) : mStore(store) {}

  void check(std::string token, Checked done) override;

  // Creates the user; `done` gets the login once it is durable, nothing when the store refused it.
  void login(std::string firstName, std::function<void(std::optional<LocalLogin>)> done);
  // The user a token belongs to, read synchronously; throws store::StoreError when the store cannot answer.
  std::optional<store::LocalUser> userOf(std::string_view token);

 private:
  store::ProfileStore& mStore;
};

}  // namespace rummy::api
