#pragma once
// The round log: a round's setup, every command sent to it and what came of it (its events, or the
// refusal), each with its virtual time, as JSON lines. One file may hold many rounds, each starting with
// its "round" line. `RoundReplay` plays a log back and checks that it gives the same events.
//
//   {"t":0,"round":{"seats":4,"local":1,"turnSeconds":92,"deck":["C2","C3",...]}}
//   {"t":0.3,"command":"deal"}
//   {"t":0.3,"event":"cardMoved","card":"S5:1","from":"closedDeck","to":"hand:1","index":0}
//   {"t":9.1,"command":"discard","seat":1,"card":"H12"}
//   {"t":9.1,"refused":"notYourTurn","reason":"it is not this seat's turn"}
//
// Cards are in the short notation ("H12", "D1:1", "N-5"); places are a zone's name, with ":seat" for a
// hand or a show card.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "round/Commands.h"
#include "round/Events.h"
#include "round/Round.h"

namespace rummy::round {

class RoundLog {
 public:
  explicit RoundLog(std::ostream& out) : mOut(out) {}

  // Also write the round's shared lines: what every peer of an online table sees alike (the deck order,
  // each take, discard, turn, show, declaration, departure and the results), each a line of its own with
  // "shared": true, naming seats by their number, with no time and no hand slot. The peers' shared lines
  // form the same list. Replaying skips them.
  bool mShared = false;
  // When set, every line but the shared ones also carries "clock": this clock's reading (the machine's
  // monotonic clock in milliseconds, say), so that the logs of processes on one machine can be laid side by
  // side in time. Replaying ignores it.
  std::function<double()> mClock;

  void beginRound(const RoundSetup& setup, double now);
  void record(double now, const Command& command, const Outcome& outcome);

  // The lines one command's outcome is written as: its events, or the refusal.
  static std::vector<nlohmann::json> outcomeLines(double now, const Outcome& outcome);
  static std::vector<nlohmann::json> sharedLines(const Command& command, const Outcome& outcome);

  static nlohmann::json toJson(const RoundSetup& setup);
  static nlohmann::json toJson(const Command& command);
  static nlohmann::json toJson(const Event& event);
  // Nothing for a line that is not a well-formed setup or command (unknown name, bad card, missing field).
  static std::optional<RoundSetup> setupFromJson(const nlohmann::json& json);
  static std::optional<Command> commandFromJson(const nlohmann::json& json);

 private:
  void write(const nlohmann::json& line);

  std::ostream& mOut;
};

}  // namespace rummy::round
