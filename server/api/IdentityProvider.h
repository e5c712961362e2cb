#pragma once
// Answers whose user an access token belongs to. Profile writes go through it: a write lands only when
// the provider names the profile's id as the token's owner.

#include <functional>
#include <string>

namespace rummy::api {

struct TokenCheck {
  enum class Outcome {
    Valid,        // `userId` holds the token's owner
    Invalid,      // unknown, expired or forged token
    Unavailable,  // the provider could not be asked (network, store); nothing may be assumed
  };
  Outcome outcome = Outcome::Invalid;
  std::string userId;
};

class IdentityProvider {
 public:
  // Called exactly once, from any thread.
  using Checked = std::function<void(TokenCheck)>;

  virtual ~IdentityProvider() = default;
  virtual void check(std::string token, Checked done) = 0;
  // Stops outgoing work; pending checks complete as Unavailable.
  virtual void shutdown() {}
};

}  // namespace rummy::api
