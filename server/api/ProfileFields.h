#pragma once
// The checks every profile value passes before it is stored or looked up. Each returns an empty string
// when the value is fine, else the reason, worded for the JSON error the client gets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rummy::api {

class ProfileFields {
 public:
  static constexpr std::size_t MAX_ID_LENGTH = 64;
  static constexpr std::size_t MAX_NAME_CHARACTERS = 64;
  static constexpr std::size_t MAX_AVATAR_URL_LENGTH = 512;
  // Chips beyond a quadrillion are no balance a game can reach; they are a forged or broken upload.
  static constexpr std::int64_t MAX_SCORE = 1'000'000'000'000'000;

  // 1 to 64 ASCII letters and digits.
  static std::string checkId(std::string_view id);
  // Valid UTF-8, at most 64 characters, no control or bidirectional formatting characters, and at least one
  // character that shows (not only spaces or zero-width ones): other players read it.
  static std::string checkName(std::string_view name);
  // Empty, or an absolute http or https address of at most 512 characters made only of the characters
  // an address may hold (no spaces, quotes, angle brackets or controls).
  static std::string checkAddress(std::string_view url);
  // A picture other players' games will fetch: empty, an address at `ownOrigin` (the server's own, e.g.
  // "http://127.0.0.1:8080"), or an https address on a public host, without credentials.
  static std::string checkAvatarUrl(std::string_view url, std::string_view ownOrigin = {});
  // A decimal 64-bit integer within +-MAX_SCORE.
  static std::optional<std::int64_t> parseScore(std::string_view text);
};

}  // namespace rummy::api
