#include "online/OnlineTexts.h"

namespace rummy::online {

std::string opponentLeftMessage(std::string_view seatName) {
  return std::string(seatName) + " left table. Game won't be continued further.";
}

std::string invitationLink(std::string_view roomCode, std::string_view storeLink) {
  // The game's own page can seat the friend at once; any other page (a store's) is linked as it is.
  const bool gamePage = storeLink.ends_with("/play/") && storeLink.find('?') == std::string_view::npos;
  return std::string(storeLink) + (gamePage ? "?mode=private&room=" + std::string(roomCode) : "");
}

std::string shareText(std::string_view roomCode, std::string_view storeLink) {
  return "Hey let's play Rummy. Please use this code " + std::string(roomCode) +
         " to play Rummy with me. Tap on 'Play with Friends' and select 'Join Room' to enter the Room code. "
         "\n\nYou can download the app from here:\n" +
         invitationLink(roomCode, storeLink);
}

}  // namespace rummy::online
