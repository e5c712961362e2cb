#pragma once
// What an online table tells its user, word for word, and the departure reasons peers share.

#include <string>
#include <string_view>

namespace rummy::online {

inline constexpr std::string_view WAITING_FOR_PLAYERS = "Waiting for players...";
inline constexpr std::string_view WAITING_FOR_PLAYERS_NEXT_ROUND = "Waiting for players";
inline constexpr std::string_view CREATING_PRIVATE_TABLE = "Creating a private table...";
inline constexpr std::string_view JOINING_ROOM = "Joining room. Please wait...";

inline constexpr std::string_view ERROR_TITLE = "ERROR";
inline constexpr std::string_view WRONG_ROOM_CODE =
    "Could not start game, did you enter the right room code?";
inline constexpr std::string_view OPPONENTS_DID_NOT_JOIN =
    "Could not start game, as opponent(s) did not join the game.";
inline constexpr std::string_view NO_NETWORK_TITLE = "No Network";
inline constexpr std::string_view CONNECTION_LOST_NOT_STARTED =
    "Connection lost. Multiplayer game cannot be started/continued";
inline constexpr std::string_view CONNECTION_LOST = "Connection lost. Game cannot be continued";
inline constexpr std::string_view OPPONENT_LEFT_TITLE = "Opponent Left";
// Back from the background after too long an absence.
inline constexpr std::string_view LEFT_TABLE_TITLE = "Left Table";
inline constexpr std::string_view YOU_LEFT_TABLE = "You left table";
inline constexpr std::string_view HAND_DROPPED = "Your hand was dropped because you left table";
inline constexpr std::string_view CANNOT_CONNECT_TITLE = "Cannot Connect";
inline constexpr std::string_view CANNOT_CONNECT_PRIVATE = "Cannot connect to private table. Try again.";
inline constexpr std::string_view CONNECTION_LOST_TITLE = "Connection lost";
// "<name> left table. Game won't be continued further."
std::string opponentLeftMessage(std::string_view seatName);

// The user's shared property "reason" and its values, read by substring when the user leaves.
inline constexpr std::string_view REASON_PROPERTY = "reason";
inline constexpr std::string_view REASON_SWITCH_TO_AI = "switchtoai";
inline constexpr std::string_view REASON_WRONG_SHOW = "wrongshow";
inline constexpr std::string_view REASON_GAME_OVER = "gameover";

// The share dialog: "ROOM CODE: " and the code; the share sheet's title, chooser caption and text.
inline constexpr std::string_view ROOM_CODE_LABEL = "ROOM CODE: ";
inline constexpr std::string_view SHARE_TITLE = "Rummy";
inline constexpr std::string_view SHARE_CHOOSER = "Share via";
std::string shareText(std::string_view roomCode, std::string_view storeLink);
// The link the share text ends with: the game's own page (a "/play/" address) opens straight at the table
// ("?mode=private&room=" and the code); another page is linked as it is.
std::string invitationLink(std::string_view roomCode, std::string_view storeLink);

}  // namespace rummy::online
