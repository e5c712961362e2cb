// The game server's profile list as the game reads it: not JSON gives nothing; otherwise the profiles read
// come back the same from the list written in the server's own shape.

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "webclient/ProfileList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto profiles = rummy::readProfileList(fuzzText(data, size));
  if (!profiles) return 0;
  nlohmann::json players = nlohmann::json::array();
  for (const rummy::ServerProfile& profile : *profiles) {
    players.push_back({{"name", profile.name},
                       {"avatarUrl", profile.avatarUrl},
                       {"score", profile.score},
                       {"id", profile.id}});
  }
  const std::string written = nlohmann::json{{"Profiles", {{"player", players}}}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto again = rummy::readProfileList(written);
  FUZZ_CHECK(again && again->size() == profiles->size());
  for (std::size_t i = 0; i < profiles->size(); ++i) {
    FUZZ_CHECK((*again)[i].score == (*profiles)[i].score);
    // Text that was not valid UTF-8 is replaced when written; valid text must come back unchanged.
    if (written.find("\xEF\xBF\xBD") == std::string::npos) FUZZ_CHECK((*again)[i] == (*profiles)[i]);
  }
  return 0;
}
