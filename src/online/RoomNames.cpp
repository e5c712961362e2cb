/*
 * Names random rooms from the clock and private rooms from the caller's generator, keeping no
 * state.
 */
#include "online/RoomNames.h"

namespace rummy::online {

namespace {
// From 1601-01-01 to the Unix epoch, in 100-nanosecond intervals.
constexpr std::uint64_t FILE_TIME_AT_UNIX_EPOCH = 116444736000000000ull;
}  // namespace

std::uint64_t fileTime(std::chrono::system_clock::time_point when) {
  const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
      when.time_since_epoch());
  // One second after the Unix epoch is 10000000 ticks, giving 116444736010000000.
  return FILE_TIME_AT_UNIX_EPOCH + static_cast<std::uint64_t>(ticks.count());
}

std::string randomRoomName(std::chrono::system_clock::time_point when) {
  return std::string(RANDOM_ROOM_PREFIX) + std::to_string(fileTime(when));
}

std::string drawPrivateRoomCode(std::mt19937& random) {
  return std::to_string(std::uniform_int_distribution<int>(FIRST_ROOM_CODE, LAST_ROOM_CODE)(random));
}

// Checks form, not range: "00000" passes although drawn codes start at 10001.
bool isRoomCode(std::string_view text) {
  return text.size() == 5 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace rummy::online
