// The round object and its model: every move of every seat is sent to the model, and the table shows
// what the model's events say.

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "table/GameManager.h"

namespace rummy::table {

round::Outcome GameManager::beginRound() {
  endRound();
  mWrongShowMelds.clear();
  Object& holder = object().addChild("round");
  TableRound& round = holder.addComponent<TableRound>();
  mRound = &round;
  round::RoundSetup setup;
  setup.seats = static_cast<int>(mPlayers.size());
  setup.localSeat = localSeatID();
  // At a table of peers the user of a wrong first show leaves the room, and the others play on.
  setup.wrongShowPutsOut = tableSession().putsOutAWrongFirstShow();
  for (const std::string& code : mNextDeal.mDeck)
    if (std::optional<rummy::Card> card = rummy::Card::fromCode(code)) setup.deck.push_back(*card);
  round.begin(std::move(setup));
  return round.send(round::Deal{});
}

bool GameManager::orderNextDeal(const std::vector<int>& indices) {
  platform::logInfo("deck order of " + std::to_string(indices.size()) + " cards");
  return mNextDeal.updateDeck(indices);
}

void GameManager::endRound() {
  if (mRound) mRound->object().destroyImmediate();
  mRound = {};
}

round::Outcome GameManager::roundSend(const round::Command& command) {
  if (!mRound) return round::Outcome{round::Refusal::WrongPhase, "no round at the table", {}};
  return mRound->send(command);
}

bool GameManager::roundAllows(const round::Command& command) const {
  const round::Round* model = roundModel();
  return model && model->allows(command, engine().time().now());
}

const round::SeatState* GameManager::seatState(int seatID) const {
  const round::Round* model = roundModel();
  return model && model->hasSeat(seatID) ? &model->seat(seatID) : nullptr;
}

int GameManager::roundPoints(int seatID) const {
  const round::SeatState* state = seatState(seatID);
  return state ? state->roundPoints : 0;
}

void GameManager::startRoundSequence(Sequence sequence) {
  if (mRound) mRound->startSequence(std::move(sequence));
}

}  // namespace rummy::table
