#pragma once
// What the `rummy` command line asks for, read and checked before anything starts.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace rummy::app {

struct LaunchOptions {
  bool headless = false;
  std::optional<int> rounds;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> screenshotPath;
  double screenshotAt = 0.0;
  std::optional<std::string> configDir;
  bool offline = false;
  std::optional<std::string> serverUrl;
  std::string scene = "table";          // what a headless screenshot shows: "table" or "title"
  std::optional<bool> ads;              // --ads on|off; unset: RUMMY_ADS, else on
  std::optional<std::string> renderer;  // --renderer auto|gpu|software; unset: RUMMY_RENDERER, else auto
  std::optional<std::string> login;
  std::optional<std::string> graphUrl;
  std::optional<std::string> facebookAppId;
  std::optional<std::string> roundLogPath;
  bool roundLogClock = false;    // the round log's lines also carry the machine's monotonic clock
  std::string mode = "offline";  // the table started without the title screen: offline, online, private
  std::optional<int> seats;      // seats at that table, 2 to 4
  std::optional<std::string> roomCode;  // a private table to join; absent: create one
  std::optional<std::string> roomsUrl;
  std::optional<std::string> storeLink;  // the page a private table's invitation links to
  double timeScale = 0;    // headless: virtual seconds per real second; 0 runs as fast as it can
  bool wrongShow = false;  // headless: the local seat's bot shows wrongly at its first turn
  // The application goes to the background at this virtual second for `pauseFor` seconds, then comes
  // back; headless, "turn" or "draw" in `pauseOn` waits from then for the local seat's turn to begin or
  // for its card to be drawn.
  std::optional<double> pauseAt;
  double pauseFor = 0;
  std::string pauseOn = "time";
};

// The options, or the exit code to leave with at once (0 after --help, 2 for bad input with the reason
// written to `err`).
std::variant<LaunchOptions, int> parseLaunchOptions(int argc, const char* const* argv, std::ostream& out,
                                                    std::ostream& err);

}  // namespace rummy::app
