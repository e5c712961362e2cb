/*
 * Turns the page's query values into options, one name after another, through a lookup the caller
 * passes in. The mode is read first, since the seats and the room code are accepted or refused by
 * the table it selects. Nothing here stops the page: a refused value leaves its default in place
 * and adds a warning, which the caller prints.
 */
#include "app/PageOptions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "online/RoomNames.h"
#include "profile/Constants.h"

namespace rummy::app {

namespace {

constexpr double MAX_TIME_SCALE = 100;

std::string quoted(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

// Gives a number only when the whole text is one that fits the type: "3" gives 3, while "3x", "+3"
// and an empty text give nothing.
template <class Whole>
std::optional<Whole> wholeNumber(std::string_view text) {
  Whole value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<double> number(const std::string& text) {
  // Keeps out forms `strtod` would take, such as "1e3", "0x10", "-1" or "inf". "1.2.3" passes this
  // line, but parsing stops at the second point, so the check of `end` refuses it.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

PageOptionsRead readPageOptions(const std::function<std::optional<std::string>(std::string_view)>& query) {
  PageOptionsRead read;
  PageOptions& options = read.options;
  auto refuse = [&read](std::string_view name, std::string_view value, std::string_view why) {
    read.warnings.push_back("page option " + std::string(name) + "=" + quoted(value) +
                            " ignored: " + std::string(why));
  };

  if (auto mode = query("mode")) {
    if (*mode == "online")
      options.gameMode = Constants::MULTIPLAYER;
    else if (*mode == "private")
      options.gameMode = Constants::PRIVATE_TABLE;
    else if (*mode != "offline")
      refuse("mode", *mode, "use offline, online or private");
  }
  // A refused mode leaves the game offline, so a `seats` or `room` value beside it is refused too,
  // with its own warning.
  const bool atOnlineTable = options.gameMode != Constants::OFFLINE;

  if (auto seats = query("seats")) {
    const auto count = wholeNumber<int>(*seats);
    if (!count || *count < 2 || *count > 4)
      refuse("seats", *seats, "use 2, 3 or 4");
    else if (!atOnlineTable)
      refuse("seats", *seats, "only with mode=online or mode=private");
    else
      options.seats = count;
  }

  if (auto room = query("room")) {
    if (!online::isRoomCode(*room))
      refuse("room", *room, "a room code is five digits");
    else if (options.gameMode != Constants::PRIVATE_TABLE)
      refuse("room", *room, "only with mode=private");
    else
      options.roomCode = room;
  }

  if (auto scale = query("timescale")) {
    const auto value = number(*scale);
    // Zero is refused here, unlike the desktop's `--time-scale`, where it means as fast as
    // possible.
    if (!value || *value <= 0 || *value > MAX_TIME_SCALE)
      refuse("timescale", *scale, "use a number above 0, up to 100");
    else
      options.timeScale = *value;
  }

  if (auto log = query("roundlog")) {
    if (*log == "1")
      options.roundLog = true;
    else if (*log != "0")
      refuse("roundlog", *log, "use 1 or 0");
  }

  if (auto seed = query("seed")) {
    if (auto value = wholeNumber<std::uint64_t>(*seed))
      options.seed = value;
    else
      refuse("seed", *seed, "use a whole number from 0 to 18446744073709551615");
  }

  if (auto ads = query("ads")) {
    if (*ads == "off")
      options.ads = false;
    else if (*ads != "on")
      refuse("ads", *ads, "use on or off");
  }
  return read;
}

}  // namespace rummy::app
