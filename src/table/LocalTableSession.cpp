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

void LocalTableSession::declared(int seat) {
  const round::Round* model = mTable.roundModel();
  if (model && model->phase() == round::Phase::Settled) return mTable.announceResults();
  // The computer seats declare once the local user has.
  const SeatView* declarer = mTable.findPlayer(seat);
  if (declarer && declarer->isLocal()) mTable.declareFakePlayerMelds();
}

}  // namespace rummy::table
