#include "table/TurnTimeOut.h"

#include "platform/core/Engine.h"
#include "table/GameManager.h"

namespace rummy::table {

void TurnTimeOut::schedule(int seat) {
  const round::Round* model = mTable.roundModel();
  if (!model || model->turnSeat() != seat || !model->turnDeadline()) return;
  const double deadline = *model->turnDeadline();
  if (mScheduled == deadline) return;
  mScheduled = deadline;
  mTable.startRoundSequence(runOut(&mTable, seat, deadline));
}

platform::Sequence TurnTimeOut::runOut(GameManager* table, int seat, double deadline) {
  // A wait ends at its start plus its length. That sum is the deadline to the last bit when start and
  // deadline lie within a factor of two of each other (the length is then exact), so a first wait brings
  // them that close: the round, which refuses a time-out even a bit early, takes this one.
  const platform::Time& time = table->engine().time();
  if (time.now() < deadline / 2) co_await platform::wait(deadline * 0.75 - time.now());
  if (time.now() < deadline) co_await platform::wait(deadline - time.now());
  // The turn ended before its deadline (a discard, a show, the computer took the seat over).
  const round::Round* model = table->roundModel();
  if (!model || model->turnSeat() != seat || model->turnDeadline() != deadline) co_return;
  co_await table->playYourTurnonTimeOut();
}

}  // namespace rummy::table
