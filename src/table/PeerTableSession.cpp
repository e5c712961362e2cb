#include "table/PeerTableSession.h"

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "table/GameManager.h"

namespace rummy::table {

bool PeerTableSession::runsComputerSeats() const {
  return mTable.mSession && mTable.mSession->isMasterClient();
}

void PeerTableSession::dealShown() {
  // The master gives the first turn once every peer has dealt.
  mTable.mSession->onDealComplete();
}

void PeerTableSession::turnShown(int seat) {
  // The master starts the computer seats' turns itself when it announces them.
  mTimeOut.schedule(seat);
}

void PeerTableSession::localTook(int seat, bool openCard) {
  if (openCard)
    mTable.mSession->discardCardTaken(seat);
  else
    mTable.mSession->onDeckCardTaken(seat);
}

bool PeerTableSession::computerTook(int seat, bool openCard) {
  // The master goes on once every peer has the card (the session then calls discardAICard).
  localTook(seat, openCard);
  mTable.mSession->ackCardAdded(seat);
  return false;
}

void PeerTableSession::discarded(int seat, const Card& card) {
  mTable.mSession->onCardDrop(seat, card);
}

void PeerTableSession::putOut(int seat, const std::vector<Meld>& melds) {
  // The others drop the seat with these melds when the user has left the room, a second from now.
  mTable.mSession->kickPlayerOutOfRoom(seat, melds);
  mTable.startSequence(mTable.disconnectPhoton(std::string(online::REASON_WRONG_SHOW)));
}

void PeerTableSession::userAway(bool away) {
  SeatView* local = mTable.localPlayer();
  if (!local || mTable.mPlayers.size() <= 1) return;
  online::OnlineSession& session = *mTable.mSession;
  if (away) {
    // The others are told first, and the master role passes on before this peer falls silent.
    session.setLocalReason(std::string(online::REASON_SWITCH_TO_AI));
    session.setPlayerAsAi(local->mID, true);
  } else {
    // Only this peer forgets it: the others keep seeing the reason.
    session.client().forgetKnownProperty(session.client().localActor(), std::string(online::REASON_PROPERTY));
  }
}

void PeerTableSession::declared(int seat) {
  const round::Round* model = mTable.roundModel();
  mTable.mSession->declareShow(seat, model ? model->seat(seat).melds : std::vector<Meld>{},
                               model ? model->declarations() : 0);
  mTable.announceIfSettled();
}

}  // namespace rummy::table
