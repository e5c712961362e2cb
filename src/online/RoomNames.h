#pragma once
// The names under which online tables meet on the room service.

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace rummy::online {

// Clients of another version never meet.
inline constexpr std::string_view GAME_VERSION = "v4.0";
// The lobby-visible property of a random room: its table size.
inline constexpr std::string_view ROOM_SIZE_PROPERTY = "RUMMY";
inline constexpr std::string_view RANDOM_ROOM_PREFIX = "CBRoom";
inline constexpr int FIRST_ROOM_CODE = 10001;
inline constexpr int LAST_ROOM_CODE = 99998;

// 100-nanosecond intervals since 1 January 1601 UTC.
std::uint64_t fileTime(std::chrono::system_clock::time_point when);
// "CBRoom" and the file time in decimal.
std::string randomRoomName(std::chrono::system_clock::time_point when);
// A private table's code: five digits, 10001 to 99998.
std::string drawPrivateRoomCode(std::mt19937& random);
// Whether `text` has the form of a code a user may type: five digits (an unknown one fails to join).
bool isRoomCode(std::string_view text);

}  // namespace rummy::online
