/*
 * Builds the profile list answer by appending to one string: the fixed JSON comes from raw
 * literals, each text value of a profile goes through the escaping helper, and the score is
 * written as a bare number.
 */
#include "api/ProfileListJson.h"

#include <nlohmann/json.hpp>

namespace rummy::api {

void ProfileListJson::appendString(std::string& out, std::string_view text) {
  bool plain = true;
  for (unsigned char c : text)
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
      plain = false;
      break;
    }
  if (!plain) {
    // The rare text with escapes or non-ASCII goes through the full serialiser and its UTF-8 checks.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

std::string ProfileListJson::write(const std::vector<store::Profile>& profiles, const std::string& base) {
  std::string out;
  // Two profiles reserve 40 + 2 * 160 = 360 bytes; this is an estimate, and longer text still
  // makes the string grow.
  out.reserve(40 + profiles.size() * 160);
  out += R"({"Profiles":{"player":[)";
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const auto& profile = profiles[i];
    // Index 0 opens its object without a comma, and an empty list leaves a valid "[]".
    out += i ? R"(,{"name":)" : R"({"name":)";
    appendString(out, profile.name);
    out += R"(,"avatarUrl":)";
    appendString(out, profile.avatarUrl.starts_with('/') ? base + profile.avatarUrl : profile.avatarUrl);
    out += R"(,"score":)";
    out += std::to_string(profile.score);
    out += R"(,"id":)";
    appendString(out, profile.id);
    out += '}';
  }
  out += "]}}";
  return out;
}

}  // namespace rummy::api
