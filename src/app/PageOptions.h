#pragma once
// What the page's address asks for, as the desktop's command line does: a table started without the
// title screen and the pace of the game's clock, so that a browser test can seat pages directly.
//
//   /play/?mode=online&seats=2          a random table of two seats (mode: online or private)
//   /play/?mode=private&room=12345      joins that private table (no room: creates one)
//   /play/?timescale=2                  the game's clock runs twice as fast as real time
//   /play/?roundlog=1                   the round log, shared lines included, on the browser's console
//   /play/?seed=7                       the shuffle's seed, for a repeatable table (as --seed)
//   /play/?ads=off                      no adverts (as the desktop's --ads off)
//
// A value that does not fit is ignored and named in a warning; the page then starts as without it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::app {

struct PageOptions {
  // `Constants::OFFLINE` (the title screen), `MULTIPLAYER` or `PRIVATE_TABLE`.
  int gameMode = 0;
  std::optional<int> seats;             // 2 to 4; absent: 4
  std::optional<std::string> roomCode;  // a private table to join
  double timeScale = 1;                 // virtual seconds per real second
  bool roundLog = false;
  std::optional<std::uint64_t> seed;
  bool ads = true;
};

struct PageOptionsRead {
  PageOptions options;
  std::vector<std::string> warnings;  // one per refused value
};

// `query(name)` is the decoded value of `name` in the page's query, or nothing when it is absent.
PageOptionsRead readPageOptions(const std::function<std::optional<std::string>(std::string_view)>& query);

}  // namespace rummy::app
