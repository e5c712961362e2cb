/*
 * Decides the single frame at which a run goes to the background, by testing the planned time
 * first and then, if asked, the state of the local turn.
 */
#include "autoplay/ScheduledAbsence.h"

#include "table/GameManager.h"

namespace rummy::autoplay {

namespace {

// The local seat holds the turn and has (or has not yet) drawn its card.
bool localTurn(table::GameManager& game, bool drawn) {
  const round::Round* model = game.roundModel();
  if (!model || model->phase() != round::Phase::Turns || game.dealing() || game.showMode()) return false;
  const table::SeatView* local = game.localPlayer();
  // The seat view and the round model must agree on whose turn it is.
  if (!local || !local->mIsTurn || model->turnSeat() != local->mID) return false;
  return model->seat(local->mID).drawnThisTurn == drawn;
}

}  // namespace

bool ScheduledAbsence::due(table::GameManager* game, double now) {
  if (mTaken || !mPlan.at || now < *mPlan.at) return false;
  switch (mPlan.moment) {
    case AbsenceMoment::Time:
      break;
    case AbsenceMoment::TurnBegins:
      if (!game || !localTurn(*game, false)) return false;
      break;
    case AbsenceMoment::CardDrawn:
      if (!game || !localTurn(*game, true)) return false;
      break;
  }
  // Set only once the moment has come, so a missed turn leaves the absence pending for a later
  // one.
  mTaken = true;
  return true;
}

}  // namespace rummy::autoplay
