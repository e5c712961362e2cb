#pragma once
// One round at the table: the round model (every move of every seat goes through it, checked by the
// rules) and the round's timed sequences. It lives on its own object under the controller's; the next
// round, or leaving the table, destroys that object, and with it every sequence of the round, so a
// computer turn or countdown of an old round can never act on a new one.

#include <optional>

#include "platform/core/Component.h"
#include "round/Round.h"
#include "round/RoundLog.h"

namespace rummy::table {

class TableRound : public platform::Component {
 public:
  // Where every round's setup, commands and events are written (`--round-log`); none when unset.
  static inline round::RoundLog* mLog = nullptr;

  void begin(round::RoundSetup setup);
  const round::Round& model() const { return *mModel; }
  bool hasModel() const { return mModel.has_value(); }

  // Applies a command at the engine's virtual time and logs it; a refusal is logged as a diagnostic.
  round::Outcome send(const round::Command& command);
  // Moves the table sent and the round refused: each is a place where the table and the rules differ
  // (the table asks the round before it sends a user's move).
  int refusals() const { return mRefusals; }

 private:
  std::optional<round::Round> mModel;
  int mRefusals = 0;
};

}  // namespace rummy::table
