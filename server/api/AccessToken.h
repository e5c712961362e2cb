#pragma once
// Access tokens of the local identity provider and the digest under which any token is stored.

#include <string>
#include <string_view>

namespace rummy::api {

class AccessToken {
 public:
  // 256 random bits from OpenSSL's generator, base64url without padding (43 characters).
  static std::string generate();
  // A user id for the local provider: "u" and 24 random hex digits (letters and digits only, like every id).
  static std::string generateUserId();
  // SHA-256 of the token in lower-case hex: what the store keeps and looks tokens up by.
  static std::string digest(std::string_view token);
};

}  // namespace rummy::api
