/*
 * Builds the query addresses and the form fields that carry the game server's commands.
 */
#include "webclient/ServerCommands.h"

namespace rummy {

std::string getRandomPlayersUrl(std::string_view serverUrl, int seatId) {
  return std::string(serverUrl) + "?command=getRandomPlayers&id=" + std::to_string(seatId);
}

std::string getPlayerUrl(std::string_view serverUrl, std::string_view userId) {
  // The id is free text, so it is encoded here; the integer seat id above needs no encoding.
  return std::string(serverUrl) + "?command=getPlayer&id=" + platform::urlEncode(userId);
}

platform::FormFields setPlayerProfileForm(std::string_view name, std::string_view userId,
                                          std::string_view avatarUrl, std::int64_t score) {
  // Values go in raw: the form is encoded when it is posted, and encoding here would do it twice.
  return {{"command", "setPlayerProfile"},
          {"name", std::string(name)},
          {"id", std::string(userId)},
          {"avatarUrl", std::string(avatarUrl)},
          {"score", std::to_string(score)}};
}

}  // namespace rummy
