/*
 * Builds the online texts that carry a value known only at run time; the views passed in are
 * copied into a new string, so the result outlives them.
 */
#include "online/OnlineTexts.h"

namespace rummy::online {

std::string opponentLeftMessage(std::string_view seatName) {
  return std::string(seatName) + " left table. Game won't be continued further.";
}

std::string shareText(std::string_view roomCode, std::string_view storeLink) {
  return "Hey let's play Rummy. Please use this code " + std::string(roomCode) +
         " to play Rummy with me. Tap on 'Play with Friends' and select 'Join Room' to enter the Room code. "
         "\n\nYou can download the app from here:\n" +
         std::string(storeLink);
}

}  // namespace rummy::online
