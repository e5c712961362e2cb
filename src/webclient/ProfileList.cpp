/*
 * Turns the server's JSON answer into a list of profiles without throwing on malformed text.
 * `readProfileList` walks down to the player array and reads each entry through small helpers,
 * which check a member's type before converting it and fall back to an empty or zero value.
 */
#include "webclient/ProfileList.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace rummy {

namespace {

using nlohmann::json;

std::string textMember(const json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  return {};
}

// The profile id is text to the game, but servers have sent it as a JSON number too.
std::string idMember(const json& entry) {
  auto found = entry.find("id");
  if (found == entry.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  // Unsigned is tested first because the library's `is_number_integer` is also true for unsigned
  // values. Read as signed, 18446744073709551615 would come out as "-1".
  if (found->is_number_unsigned()) return std::to_string(found->get<std::uint64_t>());
  if (found->is_number_integer()) return std::to_string(found->get<std::int64_t>());
  return {};
}

std::int64_t scoreMember(const json& entry) {
  auto found = entry.find("score");
  if (found == entry.end()) return 0;
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    constexpr auto MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A score above 9223372036854775807 does not fit the signed field and reads as 0 instead of
    // wrapping to a negative number.
    return value > MAX ? 0 : static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  // Fractions end here too: a score of 12.5 reads as 0, not 12.
  return 0;
}

}  // namespace

std::optional<std::vector<ServerProfile>> readProfileList(std::string_view body) {
  json answer = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded()) return std::nullopt;

  std::vector<ServerProfile> profiles;
  if (!answer.is_object()) return profiles;
  auto group = answer.find("Profiles");
  if (group == answer.end() || !group->is_object()) return profiles;
  auto players = group->find("player");
  if (players == group->end() || !players->is_array()) return profiles;

  profiles.reserve(players->size());
  for (const json& entry : *players) {
    if (!entry.is_object()) continue;
    profiles.push_back(
        {textMember(entry, "name"), textMember(entry, "avatarUrl"), scoreMember(entry), idMember(entry)});
  }
  return profiles;
}

}  // namespace rummy
