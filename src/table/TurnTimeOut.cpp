#include "table/TurnTimeOut.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "table/GameManager.h"

namespace rummy::table {

void TurnTimeOut::schedule(int seat) {
  const round::Round* model = mTable.roundModel();
  // Only this device's user: another device times its own.
  if (!model || seat != model->localSeat() || model->turnSeat() != seat || !model->turnDeadline()) return;
  const double deadline = *model->turnDeadline();
  if (mScheduled == deadline) return;
  mScheduled = deadline;
  mTable.startRoundSequence(runOut(&mTable, seat, deadline));
}

platform::Sequence TurnTimeOut::runOut(GameManager* table, int seat, double deadline) {
  platform::Time& time = table->engine().time();
  co_await platform::wait(deadline - time.now());
  // The turn ended before its deadline (a discard, a show, the computer took the seat over).
  const round::Round* model = table->roundModel();
  if (!model || model->turnSeat() != seat || model->turnDeadline() != deadline) co_return;
  round::Outcome outcome;
  {
    // This step is the deadline's, but a frame clock whose sums fall short of it in the last bits runs it
    // at the frame's time, which the round would take for a moment before the deadline.
    const platform::Time::Scope atDeadline(time, std::max(time.now(), deadline));
    if (!table->roundAllows(round::TimeOut{seat})) co_return;
    outcome = table->roundSend(round::TimeOut{seat});
  }
  co_await table->playYourTurnonTimeOut(std::move(outcome));
}

}  // namespace rummy::table
