#include "table/LocalTableSession.h"

#include "table/GameManager.h"

namespace rummy::table {

void LocalTableSession::dealShown() {
  // The local user always moves first.
  SeatView* local = mTable.localPlayer();
  if (local && mTable.roundAccepts(round::BeginTurns{local->mID})) mTable.setPlayerTurn(local->mID);
}

void LocalTableSession::turnShown(int seat) {
  const SeatView* shown = mTable.findPlayer(seat);
  if (shown && !shown->isLocal()) mTable.startRoundSequence(mTable.playAiTurn(seat));
  mTimeOut.schedule(seat);
}

void LocalTableSession::discarded(int seat, const Card&) {
  mTable.startRoundSequence(mTable.changeTurn(seat));
}

}  // namespace rummy::table
