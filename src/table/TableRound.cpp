/*
 * Holds one round's model: `begin` builds it, and `send` then applies each command to it, logs the
 * outcome and counts the refusals.
 */
#include "table/TableRound.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace rummy::table {

void TableRound::begin(round::RoundSetup setup) {
  mModel.emplace(std::move(setup));
  // The setup is read back from the model because the argument has already been moved from.
  if (mLog) mLog->beginRound(mModel->setup(), engine().time().now());
}

round::Outcome TableRound::send(const round::Command& command) {
  if (!mModel) return round::Outcome{round::Refusal::WrongPhase, "no round at the table", {}};
  const double now = engine().time().now();
  round::Outcome outcome = mModel->apply(command, now);
  if (mLog) mLog->record(now, command, outcome);
  if (!outcome.accepted()) {
    mRefusals += 1;
    platform::logInfo("round refused a move: " + std::string(round::toString(outcome.refusal)) + ": " +
                      outcome.reason);
  }
  return outcome;
}

}  // namespace rummy::table
