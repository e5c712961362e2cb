// The round object and its model: every move of every seat is sent to the model first, and made at the
// table only when the model accepts it.

#include "platform/core/Engine.h"
#include "table/GameManager.h"
#include "table/Timer.h"

namespace rummy::table {

void GameManager::beginRound() {
  endRound();
  Object& holder = object().addChild("round");
  TableRound& round = holder.addComponent<TableRound>();
  mRound = &round;
  round::RoundSetup setup;
  setup.seats = static_cast<int>(mPlayers.size());
  const SeatView* local = localPlayer();
  setup.localSeat = local ? local->mID : 0;
  // The local turn runs out when its ring is full.
  setup.turnSeconds = Timer::RING_SECONDS;
  if (mCardsDeck)
    for (const std::string& code : mCardsDeck->mList.mDeck)
      if (std::optional<rummy::Card> card = rummy::Card::fromCode(code)) setup.deck.push_back(*card);
  round.begin(std::move(setup));
  roundAccepts(round::Deal{});
}

void GameManager::endRound() {
  if (mRound) mRound->object().destroyImmediate();
  mRound = {};
}

round::Outcome GameManager::roundSend(const round::Command& command) {
  if (!mRound) return round::Outcome{round::Refusal::WrongPhase, "no round at the table", {}};
  return mRound->send(command);
}

bool GameManager::roundAccepts(const round::Command& command) {
  return mRound && mRound->accept(command);
}

void GameManager::startRoundSequence(Sequence sequence) {
  if (mRound) mRound->startSequence(std::move(sequence));
}

}  // namespace rummy::table
