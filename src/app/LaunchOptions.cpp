/*
 * Declares the command line's options to CLI11, parses the arguments and returns either the filled
 * options or an exit code. CLI11 writes most values straight into the options struct and applies
 * the ranges, word lists and dependencies declared with each option. The seed and the advert
 * switch are first kept as text and converted after the parse. Checks that join two options, or
 * concern empty paths, also come after it. Addresses pass through as plain text; the resolvers
 * that the desktop main calls report a bad one.
 */
#include "app/LaunchOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

#include "online/RoomNames.h"

namespace rummy::app {

namespace {

// A range compares, and not-a-number compares false with both its ends: every number must be finite first.
const CLI::Validator FINITE(
    [](std::string& text) -> std::string {
      double value = 0;
      // An empty reply accepts the text. Text that is no number at all is let through here,
      // because the range check and the conversion to double report it; "nan" and "inf" do convert
      // and are stopped by this check.
      if (!CLI::detail::lexical_cast(text, value) || std::isfinite(value)) return {};
      return "\"" + text + "\" is not a finite number";
    },
    "FINITE");

}  // namespace

std::variant<LaunchOptions, int> parseLaunchOptions(int argc, const char* const* argv, std::ostream& out,
                                                    std::ostream& err) {
  // CLI11 keeps references to these fields and to the local texts below, so they must stay in
  // place until the parse is done. A field whose option is not given keeps its default from the
  // struct.
  LaunchOptions options;
  CLI::App cli{"13-card rummy against computer players.", "rummy"};
  cli.get_formatter()->column_width(30);
  auto* headless = cli.add_flag("--headless", options.headless, "Run without a window, in virtual time");
  auto* rounds = cli.add_option("--rounds", options.rounds, "Play N offline rounds headless and report them")
                     ->check(CLI::Range(1, 1000000))
                     ->type_name("N")
                     ->needs(headless);
  // Read as text and converted after the parse, so that one strict rule covers the whole unsigned
  // 64-bit range.
  std::optional<std::string> seedText;
  cli.add_option("--seed", seedText, "Seed of the shuffle, for a repeatable run (0 .. 2^64-1)")
      ->type_name("S")
      ->needs(headless);
  // A headless run either plays rounds or takes a picture: giving both is a parse error. The
  // pointer is kept because the options about the picture depend on it.
  auto* screenshot = cli.add_option("--screenshot", options.screenshotPath, "Write a PNG of the table")
                         ->type_name("PATH")
                         ->needs(headless)
                         ->excludes(rounds);
  // Depending on the screenshot brings in headless too: `--at 5` alone is refused for want of
  // `--screenshot`, which in turn asks for `--headless`. The upper end, 86400 seconds, is one day.
  cli.add_option("--at", options.screenshotAt, "Virtual time of the screenshot, in seconds")
      ->check(FINITE)
      ->check(CLI::Range(0.0, 86400.0))
      ->type_name("SECONDS")
      ->needs(screenshot);
  cli.add_option("--config-dir", options.configDir, "Folder of the stored preferences")->type_name("DIR");
  auto* roundLog =
      cli.add_option("--round-log", options.roundLogPath,
                     "Write every round's commands and events as JSON lines, a log that replays exactly")
          ->type_name("PATH");
  cli.add_flag("--round-log-clock", options.roundLogClock,
               "Stamp the round log's lines with the machine's monotonic clock (ms), to time moves across "
               "processes")
      ->needs(roundLog);
  cli.add_flag("--offline", options.offline, "Treat the network as unreachable");
  cli.add_option("--server-url", options.serverUrl,
                 "Game server address (default: RUMMY_SERVER_URL, else the local rummy-server)")
      ->type_name("URL");
  cli.add_option("--scene", options.scene, "What the screenshot shows")
      ->check(CLI::IsMember({"table", "title"}))
      ->type_name("table|title")
      ->needs(screenshot);
  // Kept apart from the bool so that an absent option leaves `options.ads` unset, and main can
  // then fall back to RUMMY_ADS.
  std::optional<std::string> adsText;
  cli.add_option("--ads", adsText, "House adverts from the game server (default: RUMMY_ADS, else on)")
      ->check(CLI::IsMember({"on", "off"}))
      ->type_name("on|off");
  cli.add_option("--renderer", options.renderer,
                 "Window drawing: gpu (OpenGL), software, or auto: gpu when the machine has a GPU "
                 "(default: RUMMY_RENDERER, else auto)")
      ->check(CLI::IsMember({"auto", "gpu", "software"}))
      ->type_name("auto|gpu|software");
  cli.add_option("--login", options.login, "Login provider (default: RUMMY_LOGIN, else local)")
      ->check(CLI::IsMember({"local", "facebook"}))
      ->type_name("local|facebook");
  cli.add_option("--graph-url", options.graphUrl,
                 "Facebook graph address (default: RUMMY_GRAPH_URL, else https://graph.facebook.com)")
      ->type_name("URL");
  cli.add_option("--facebook-app-id", options.facebookAppId,
                 "Facebook app id (default: RUMMY_FACEBOOK_APP_ID; the client token only from "
                 "RUMMY_FACEBOOK_CLIENT_TOKEN)")
      ->type_name("ID");

  cli.add_option("--mode", options.mode, "Start at a table: offline, online (random opponents) or private")
      ->check(CLI::IsMember({"offline", "online", "private"}))
      ->type_name("offline|online|private");
  cli.add_option("--seats", options.seats, "Seats at that table")->check(CLI::Range(2, 4))->type_name("N");
  cli.add_option("--room-code", options.roomCode,
                 "The private table to join (five digits); absent: create one")
      ->type_name("CODE");
  cli.add_option("--rooms-url", options.roomsUrl,
                 "Room service address (default: RUMMY_ROOMS_URL, else the game server's host with /rooms)")
      ->type_name("URL");
  cli.add_option("--store-link", options.storeLink,
                 "Page the invitation to a private table links to (default: RUMMY_STORE_LINK, else the game "
                 "server's /play/ page)")
      ->type_name("URL");
  cli.add_option(
         "--time-scale", options.timeScale,
         "Headless: virtual time runs K times real time (online peers need one); 0: as fast as it can")
      ->check(FINITE)
      ->check(CLI::Range(0.0, 1000.0))
      ->type_name("K")
      ->needs(headless);
  auto* pauseAt = cli.add_option("--pause-at", options.pauseAt,
                                 "Go to the background at this virtual second (as a minimised window)")
                      ->check(FINITE)
                      ->check(CLI::Range(0.0, 86400.0))
                      ->type_name("T");
  auto* pauseFor = cli.add_option("--pause-for", options.pauseFor, "Seconds away before coming back")
                       ->check(FINITE)
                       ->check(CLI::Range(0.0, 86400.0))
                       ->type_name("S")
                       ->needs(pauseAt);
  // The dependency runs both ways, so neither a start without a length nor a length without a
  // start is accepted. This half has to wait until the second option exists.
  pauseAt->needs(pauseFor);
  // The pause itself also works in a window; only waiting for a turn or a card is limited to
  // headless runs.
  cli.add_option("--pause-on", options.pauseOn,
                 "Headless: from --pause-at on, wait for the local seat's turn to begin (turn) or for its "
                 "card to be drawn (draw)")
      ->check(CLI::IsMember({"time", "turn", "draw"}))
      ->type_name("time|turn|draw")
      ->needs(pauseAt)
      ->needs(headless);
  cli.add_flag(
         "--wrong-show", options.wrongShow,
         "Headless: at its first turn the local seat shows and declares its hand as it lies (a wrong show)")
      ->needs(headless);

  try {
    // Fills the fields, then throws on the first broken rule. Nothing below runs unless every
    // declared check has passed.
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports a request for help as an exception too, with the exit code of success. That
    // one prints the help to `out`; the others become code 2, whatever number CLI11 gave them.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      out << cli.help();
      return 0;
    }
    err << "error: " << e.what() << "\nRun with --help for the options.\n";
    return 2;
  }
  if (seedText) {
    std::uint64_t seed = 0;
    const char* end = seedText->data() + seedText->size();
    auto [stop, error] = std::from_chars(seedText->data(), end, seed);
    // The number must use up the whole text: "7x" stops at the x, "-1" has no digits an unsigned
    // parse can take, and 18446744073709551616 is one past the largest value. Each is refused
    // rather than cut short or wrapped round.
    if (seedText->empty() || error != std::errc{} || stop != end) {
      err << "error: --seed: \"" << *seedText << "\" is not a whole number from 0 to 18446744073709551615\n";
      return 2;
    }
    options.seed = seed;
  }
  if (adsText) options.ads = *adsText == "on";
  // An empty argument still counts as given, so the optional holds a value and the path itself has
  // to be looked at.
  if (options.screenshotPath && options.screenshotPath->empty()) {
    err << "error: --screenshot needs a file path\n";
    return 2;
  }
  // The mode is "offline" unless given, so a room code on its own is refused as well. The check
  // waits until here because the two options may come in either order.
  if (options.roomCode && (options.mode != "private" || !online::isRoomCode(*options.roomCode))) {
    err << "error: --room-code needs --mode private and five digits\n";
    return 2;
  }
  if (options.configDir && options.configDir->empty()) {
    err << "error: --config-dir needs a folder\n";
    return 2;
  }
  return options;
}

}  // namespace rummy::app
