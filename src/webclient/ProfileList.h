#pragma once
// Reading the game server's profile list, {"Profiles":{"player":[{"name","avatarUrl","score","id"},...]}},
// the way every caller of "getRandomPlayers" and "getPlayer" reads it.
//
//   auto profiles = readProfileList(body);
//   if (!profiles) return;        // not JSON (a failed request, a proxy's error page): change nothing
//   if (profiles->empty()) ...;   // no "Profiles" or no "player": the server knows nobody

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rummy {

struct ServerProfile {
  std::string name;
  std::string avatarUrl;  // may be empty
  std::int64_t score = 0;
  std::string id;  // a number in the answer is read as its decimal text

  bool operator==(const ServerProfile&) const = default;
};

// Nothing when `body` is not JSON. An answer without the profile array (or with something else in its
// place) is an empty list. Entries that are not objects are skipped; a member that is missing or of the
// wrong type reads as empty (text) or 0 (score), so one odd entry never hides the others.
std::optional<std::vector<ServerProfile>> readProfileList(std::string_view body);

}  // namespace rummy
