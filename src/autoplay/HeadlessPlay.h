#pragma once
// `rummy --headless`: offline rounds in virtual time with no window, the local seat played by a bot
// through the local user's operations, every frame checked against the table's invariants; or a PNG of
// the table at a chosen virtual time.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "autoplay/ScheduledAbsence.h"

namespace rummy::autoplay {

struct HeadlessOptions {
  int rounds = 1;
  std::optional<std::uint64_t> seed;  // the clock when unset
  std::optional<std::string> screenshotPath;
  double screenshotAt = 0.0;
  bool screenshotTitle = false;   // the title screen instead of the table
  double frameTime = 1.0 / 30.0;  // virtual seconds per frame
  bool quiet = false;             // no per-round lines
  bool localShows = true;         // off: the local seat never shows, so rounds run long (deck refills)
  int gameMode = 0;               // Constants::OFFLINE, MULTIPLAYER or PRIVATE_TABLE
  int seats = 4;                  // at an online table
  // A private table: the code to join, or empty to create one (no dialog asks headless).
  std::optional<std::string> roomCode;
  double timeScale = 0;    // virtual seconds per real second; 0: as fast as the CPU allows
  bool wrongShow = false;  // the local seat shows wrongly at its first turn
  AbsencePlan absence;     // when the application goes to the background, and for how long
};

struct HeadlessResult {
  int rounds = 0;
  int completed = 0;
  int violations = 0;
  double virtualSeconds = 0;
  int deckRefills = 0;  // closed decks refilled from the pile, over all rounds
};

// Plays as asked and prints a line per round and the summary line to `out`, broken rules to `err`.
HeadlessResult playHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

// A PNG of the title screen at `options.screenshotAt`; 0 when it was written.
int screenshotTitleScreen(const HeadlessOptions& options, std::ostream& err);

// The app's entry: 0 when every round completed with no violation (or the screenshot was written), 1
// otherwise.
int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rummy::autoplay
