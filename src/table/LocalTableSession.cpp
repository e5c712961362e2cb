#include "table/LocalTableSession.h"

#include "table/GameManager.h"

namespace rummy::table {

void LocalTableSession::dealShown() {
  // The local user always moves first.
  if (SeatView* local = mTable.localPlayer())
    mTable.mPresenter.present(mTable.roundSend(round::BeginTurns{local->mID}));
}

void LocalTableSession::turnShown(int seat) {
  const SeatView* shown = mTable.findPlayer(seat);
  if (shown && !shown->isLocal()) mTable.startRoundSequence(mTable.playAiTurn(seat));
  mTimeOut.schedule(seat);
}

void LocalTableSession::declared(int seat) {
  // The results follow from the round's settlement as the table shows it; until then the computer seats
  // declare once the local user has.
  const round::Round* model = mTable.roundModel();
  if (!model || model->phase() == round::Phase::Settled) return;
  const SeatView* declarer = mTable.findPlayer(seat);
  if (declarer && declarer->isLocal()) mTable.declareFakePlayerMelds();
}

}  // namespace rummy::table
