// The computer seats' turns: think, take the open card only when it completes a natural run or set
// (otherwise the closed deck's top card), think again, then declare a valid hand or discard. The choices
// are the rules' (`round::ComputerSeat`), made on the round model; the table shows them.

#include <random>

#include "round/ComputerSeat.h"
#include "table/GameManager.h"

namespace rummy::table {

platform::Sequence GameManager::playAiTurn(int id) {
  const double think = std::uniform_int_distribution<int>(10, 69)(mRandomGen) / 10.0;
  const round::Round* model = roundModel();
  if (!model || !findPlayer(id)) co_return;
  // Decided on the open card of this moment, before the wait.
  const round::Command take = round::ComputerSeat::chooseTake(*model, id);
  co_await platform::wait(think);
  // Online a departure and the turn passing to the seat may both start its turn: the first one plays.
  if (!findPlayer(id) || !roundAllows(take)) co_return;
  const round::Outcome outcome = roundSend(take);
  if (!outcome.accepted()) co_return;
  mPresenter.present(outcome);
  const bool openCard = std::holds_alternative<round::TakeOpenCard>(take);
  if (!tableSession().computerTook(id, openCard)) co_return;
  co_await platform::wait(openCard ? think / 3.0 : think * 0.5);
  discardAICard(id);
}

void GameManager::discardAICard(int id) {
  startRoundSequence(showOrDiscardAI(id));
}

platform::Sequence GameManager::showOrDiscardAI(int id) {
  const double think = std::uniform_int_distribution<int>(20, 49)(mRandomGen) / 10.0;
  co_await platform::wait(think);
  const round::Round* model = roundModel();
  if (!model || !findPlayer(id)) co_return;
  if (std::holds_alternative<round::Declare>(round::ComputerSeat::chooseFinish(*model, id))) {
    declarePlayerCards(id);
    stopTimer(id);
    co_return;
  }
  startRoundSequence(discardAI(id));
  co_await platform::wait(0.7);
  stopTimer(id);
}

platform::Sequence GameManager::discardAI(int id) {
  co_await platform::wait(0.3);
  const round::Round* model = roundModel();
  SeatView* seat = findPlayer(id);
  if (!model || !seat) co_return;
  const round::Command finish = round::ComputerSeat::chooseFinish(*model, id);
  if (const auto* discard = std::get_if<round::Discard>(&finish)) {
    if (cardView(discard->card) && roundAllows(finish)) {
      const round::Outcome outcome = roundSend(finish);
      mPresenter.present(outcome);
      if (outcome.accepted()) tableSession().discarded(seat->mID, discard->card);
    }
  }
  co_await platform::wait(0.65);
}

}  // namespace rummy::table
