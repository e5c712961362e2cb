#pragma once
// The profile list answer, {"Profiles":{"player":[{"name","avatarUrl","score","id"}...]}}, written
// straight into text: the read commands are the hot path and a JSON tree per answer costs more than
// the lookup itself.

#include <string>
#include <vector>

#include "store/Profile.h"

namespace rummy::api {

class ProfileListJson {
 public:
  // Stored avatar paths that start with "/" get `base` in front (the server's own stock pictures).
  static std::string write(const std::vector<store::Profile>& profiles, const std::string& base);
  // `text` as a JSON string literal; invalid UTF-8 becomes U+FFFD, so any stored bytes give valid JSON.
  static void appendString(std::string& out, std::string_view text);
};

}  // namespace rummy::api
