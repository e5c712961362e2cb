#pragma once
// The records the profile store keeps: a player's public profile and a user of the local identity provider.

#include <cstdint>
#include <string>

namespace rummy::store {

struct Profile {
  std::string id;
  std::string name;
  std::string avatarUrl;
  std::int64_t score = 0;
  bool operator==(const Profile&) const = default;
};

// A user that rummy-server itself logged in. Only the SHA-256 of the access token is kept, so a copy of
// the database hands out no working token.
struct LocalUser {
  std::string id;
  std::string firstName;
  std::string tokenHash;
  std::int64_t lastUsedAt = 0;  // Unix seconds of the login or of a later use of its token
};

}  // namespace rummy::store
