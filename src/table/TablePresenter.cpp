/*
 * Turns the events of a round into what the table shows: moving cards, timers, buttons, hints and
 * sounds. The events of an outcome are visited in order, each by the `show` overload for its type,
 * and listeners hear of it afterwards. A Showing travels along and lets one event affect a later
 * one, such as a discard before a turn change. The round model has already made its moves by then,
 * so a state read from it is the one after the whole outcome. The local user's takes and discards
 * are also relayed to the table session. A settlement leads to the flying coins and then the
 * result screen.
 */
#include "table/TablePresenter.h"

#include <type_traits>

#include "hand/HandLayout.h"
#include "platform/core/Engine.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/Image.h"
#include "platform/core/Log.h"
#include "platform/core/Tween.h"
#include "profile/Dialogs.h"
#include "profile/DisplayName.h"
#include "rules/Chips.h"
#include "rules/PlayerRules.h"
#include "table/DeckView.h"
#include "table/GameManager.h"
#include "table/ResultScreen.h"

namespace rummy::table {

using hand::HandLayout;
using platform::Object;
using platform::Vec3;
using round::Zone;

// ---- outcomes --------------------------------------------------------------------------------------------

void TablePresenter::present(const round::Outcome& outcome, MoveSource source) {
  // One Showing serves the whole outcome, so that a turn change still knows of the discard shown
  // before it.
  Showing showing{source};
  present(outcome.events, 0, outcome.events.size(), showing);
}

// Shows the half-open range from `from` up to but not including `to`, cut off at the end of the
// list. The timed callers use it to show an outcome in parts with the same Showing.
void TablePresenter::present(const std::vector<round::Event>& events, std::size_t from, std::size_t to,
                             Showing& showing) {
  for (std::size_t i = from; i < to && i < events.size(); ++i) {
    std::visit([&](const auto& event) { show(event, showing); }, events[i]);
    // Listeners are told after the table has handled the event, so they find the views already
    // updated, though animations may still be running.
    mShown.raise(&mGame, events[i]);
  }
}

// The events are taken by value because the sequence outlives the call that starts it, and a
// reference could dangle after the first wait.
platform::Sequence TablePresenter::presentDeal(std::vector<round::Event> deal) {
  mGame.mGameBegun = true;
  mGame.mDealing = true;
  mGame.mGameFinished = false;
  // An active layout group would place the cards itself and fight the animations that move them to
  // their slots.
  if (mGame.mWidgets.mPlayerTarget)
    if (auto* layout = mGame.mWidgets.mPlayerTarget->getComponent<platform::HorizontalLayoutGroup>())
      layout->setEnabled(false);
  for (SeatView& seat : mGame.mPlayers) mGame.fillProfilePanel(seat);

  // The round dealt every card at once; the table shows the hands card by card, then the open card and
  // the cut joker.
  Showing showing;
  // This sends card moves to showDealt, which keeps dealt cards from being relayed as the user's
  // own takes.
  showing.dealing = true;
  for (std::size_t i = 0; i < deal.size(); ++i) {
    const auto* moved = std::get_if<round::CardMoved>(&deal[i]);
    // An event that moves no card is treated as bound for the closed deck, a destination without a
    // pause. Cards for the hands are 0.07 seconds apart, so 13 of them take 0.91 seconds; the open
    // card has half a second on either side.
    const Zone to = moved ? moved->to.zone : Zone::ClosedDeck;
    if (to == Zone::OpenPile) co_await platform::wait(0.5);
    present(deal, i, i + 1, showing);
    if (to == Zone::Hand) co_await platform::wait(0.07);
    if (to == Zone::OpenPile) co_await platform::wait(0.5);
  }
  co_await platform::wait(0.1);
  mGame.dealTopCard();
  co_await platform::wait(1.0);
  mGame.setTurn();
  // Cleared after setTurn, so whatever that call does at once still sees the deal as running.
  mGame.mDealing = false;
}

// Splits the outcome at its first discard so that a card taken for the user is seen to arrive
// before one leaves. For a time-out, a take, a discard and a turn change, the split is at index 2:
// the first two are shown, then comes the wait, then the rest. The outcome is held by value
// because the events are read after the wait.
platform::Sequence TablePresenter::presentTimeOut(round::Outcome outcome) {
  const std::vector<round::Event>& events = outcome.events;
  // The list's size stands for "no discard": everything is then shown before the wait, and the
  // second part is empty.
  std::size_t discard = events.size();
  bool took = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto* moved = std::get_if<round::CardMoved>(&events[i]);
    if (!moved) continue;
    if (moved->to.zone == Zone::Hand) took = true;
    if (moved->to.zone == Zone::OpenPile && discard == events.size()) discard = i;
  }
  // Both parts share this, so the turn change in the second still learns who discarded.
  Showing showing;
  present(events, 0, discard, showing);
  co_await platform::wait(took ? 0.55 : 0.1);
  present(events, discard, events.size(), showing);
}

// ---- cards -----------------------------------------------------------------------------------------------

void TablePresenter::show(const round::CardMoved& moved, Showing& showing) {
  const int local = mGame.localSeatID();
  // The destination decides how a move looks. Dealing is tested before the seat, since a dealt
  // card can also go to the local hand.
  switch (moved.to.zone) {
    case Zone::Hand:
      if (showing.dealing) {
        showDealt(moved);
      } else if (moved.to.seat == local && !showing.source.remote) {
        // A take for the local seat that came from the session is shown like another seat's, which
        // also keeps it from being relayed back.
        showLocalTake(moved, showing);
      } else {
        showOtherTake(moved);
      }
      return;
    case Zone::OpenPile:
      if (showing.dealing) {
        showDealt(moved);
      } else {
        // Noted before the discard is shown, so the turn change gets it even when the seat has no
        // view and showDiscard returns early.
        showing.discardedBy = moved.from.seat;
        showDiscard(moved, showing);
      }
      return;
    case Zone::CutJoker:
      showDealt(moved);
      return;
    case Zone::ShowCard:
      if (CardRef card = mGame.cardView(moved.card)) {
        // The card is turned before it is moved because closeCard leaves its facing alone.
        DeckView::turnFaceDown(*card);
        closeCard(card);
      }
      return;
    case Zone::ClosedDeck:
      // A refill: the pile's cards go back face down under the deck, and their views leave the table.
      if (CardView* view = mGame.cardView(moved.card)) view->object().destroyImmediate();
      // The entry is removed along with the view, or a later lookup of this card would find a
      // destroyed one.
      mGame.mCardViews.erase(moved.card.toCode());
      return;
  }
}

// Shows one move of the deal by starting the game's sequence for its destination. Without a deck
// object in the scene there is nowhere to deal from, and the move is skipped.
void TablePresenter::showDealt(const round::CardMoved& moved) {
  if (!mGame.mWidgets.mCardsDeck) return;
  CardView& card = mGame.showCard(moved.card);
  switch (moved.to.zone) {
    case Zone::Hand:
      mGame.startRoundSequence(mGame.dealCard(moved.to.seat, &card));
      return;
    case Zone::OpenPile:
      mGame.startRoundSequence(mGame.dealOpenCard(&card));
      return;
    case Zone::CutJoker:
      // The cut joker decides which cards count as jokers, so the marks can only be set from here
      // on. The user's cards become draggable at this point too.
      mGame.startRoundSequence(mGame.dealJoker(&card));
      mGame.startRoundSequence(mGame.markJokers());
      if (SeatView* local = mGame.localPlayer()) mGame.makeCardsDraggable(*local, true);
      return;
    default:
      return;
  }
}

// Slides a card the local user took into the slot the round gave it, then sets up the discard that
// must follow. The index in the event is used for both sibling order and position, which keeps the
// view in step with the model's hand.
void TablePresenter::showLocalTake(const round::CardMoved& moved, const Showing& showing) {
  CardRef card = mGame.cardView(moved.card);
  SeatView* local = mGame.localPlayer();
  if (!card || !local || !mGame.mWidgets.mPlayerTarget || !mGame.mWidgets.mDeck) return;
  const int slot = moved.index;
  Object& cardObject = card->object();
  card->mIsDraggable = true;
  if (moved.from.zone == Zone::ClosedDeck) {
    mGame.placeAtClosedDeck(cardObject);
    if (Object* table = mGame.mWidgets.mDeck->parent()) cardObject.setParent(table, true);
    cardObject.setActive(true);
    DeckView::turnFaceDown(*card);
    // The parent changes while the card keeps its place on screen, so the slide starts at the deck
    // and not inside the hand.
    cardObject.setParent(mGame.mWidgets.mPlayerTarget.get(), true);
    cardObject.setSiblingIndex(slot);
    GameManager& game = mGame;
    // The card may be gone before the slide ends, so the callback holds a reference it can test.
    // The card travels face down, and its turn starts on landing.
    platform::tweenMoveLocal(cardObject, mGame.slotPosition(slot), 0.15).onComplete([&game, card] {
      if (!card) return;
      card->onMoveComplete();
      game.rotateCard(card);
    });
    mGame.dealTopCard();
    mGame.playSound(GameManager::CARD_DRAW_SOUND);
    mGame.setButton(mGame.mWidgets.mSortBtn, true);
  } else {
    cardObject.setParent(mGame.mWidgets.mPlayerTarget.get(), true);
    cardObject.setSiblingIndex(slot);
    // A card the user dragged is already at its place and is set there directly; one taken by a
    // tap slides.
    if (showing.source.placed) {
      cardObject.setLocalPosition(mGame.slotPosition(slot));
    } else {
      platform::tweenMoveLocal(cardObject, mGame.slotPosition(slot), 0.15);
    }
    if (CardRef open = mGame.openCardView()) open->mIsDraggable = false;
    mGame.playSound(GameManager::CARD_DRAW_SOUND);
    mGame.setButton(mGame.mWidgets.mGroupBtn, false);
    mGame.setButton(mGame.mWidgets.mSortBtn, true);
  }
  mGame.makeDiscardAndDeckCardsDraggable(false);
  // A hand rests at 13 cards. With the fourteenth the user has one to discard, so selecting is
  // allowed.
  if (mGame.handSize() > 13) CardView::mSelectable = true;
  mGame.makeCardsDraggable(*local, true);
  // Relayed last, when the local table is already in its after-the-take state.
  relayLocalMove(moved);
}

// Shows a take with the same sequence that deals cards. It also serves takes made for the local
// seat by the session, and nothing is relayed from here.
void TablePresenter::showOtherTake(const round::CardMoved& moved) {
  if (CardView* card = mGame.cardView(moved.card)) {
    card->object().setActive(true);
    mGame.startRoundSequence(mGame.dealCard(moved.to.seat, card));
  }
  // Only a draw from the closed deck uses up its top card; a take from the pile leaves the deck as
  // it was.
  if (moved.from.zone == Zone::ClosedDeck) mGame.dealTopCard();
  // The card beneath is the open card now; it is not the local user's to take in another's turn.
  if (CardRef open = mGame.openCardView()) open->mIsDraggable = false;
}

// Handles three cases: a discard reported by the session, one made on this device for another
// seat, and the local user's own. Only the last is relayed.
void TablePresenter::showDiscard(const round::CardMoved& moved, const Showing& showing) {
  const int seatID = moved.from.seat;
  SeatView* seat = mGame.findPlayer(seatID);
  CardRef card = mGame.cardView(moved.card);
  if (!seat) return;
  // The timer stops and the turn ends even if the card has no view here, so a missing picture
  // cannot leave the seat looking active.
  if (showing.source.remote) {
    mGame.stopTimer(seatID);
    if (card) discardCard(card);
    // The master played this peer's own seat while it was away: the hand closes up.
    if (seat->isLocal()) mGame.startRoundSequence(sortAndSwapCardPositions());
    seat->mIsTurn = false;
    return;
  }
  if (!card) return;
  if (!seat->isLocal()) {
    discardCard(card);
    // Must come after discardCard, which switches dragging off. The card is now the open one,
    // which the user may take next.
    card->mIsDraggable = true;
    return;
  }
  mGame.setButton(mGame.mWidgets.mShowBtn, false);
  // This flag is shared by all card views, so clearing it once stops selection across the hand.
  CardView::mSelectable = false;
  discardCard(card);
  seat->mIsTurn = false;
  // The card has left the hand, so the controller must not keep it among the cards it works with.
  mGame.mHandController.forget(card);
  mGame.stopTimer(seatID);
  mGame.setButton(mGame.mWidgets.mLocalPlayerGlow, false);
  relayLocalMove(moved);
}

// ---- turns -----------------------------------------------------------------------------------------------

void TablePresenter::show(const round::TurnChanged&, Showing& showing) {
  // Online the master passes each turn on once every peer has shown the move before it: only the first
  // turn follows the round at once.
  if ((showing.discardedBy != 0 || showing.seatLeft) && mGame.playsOnline()) return;
  // The seat passed on is 0 when this outcome had no discard, as with the first turn after the
  // deal.
  mGame.startRoundSequence(mGame.changeTurn(showing.discardedBy));
}

// Any seat's timer is stopped, but the selection and the show button belong to the local user, so
// another seat's time-out leaves them alone.
void TablePresenter::show(const round::TurnTimedOut& timedOut, Showing&) {
  mGame.stopTimer(timedOut.seat);
  if (timedOut.seat != mGame.localSeatID()) return;
  mGame.mHandController.releaseSelection();
  mGame.setButton(mGame.mWidgets.mShowBtn, false);
}

// ---- the hand --------------------------------------------------------------------------------------------

void TablePresenter::show(const round::HandReordered& reordered, Showing& showing) {
  // A card the user dragged within the hand lies where it was dropped; a sort slides the hand.
  if (reordered.seat != mGame.localSeatID() || showing.source.placed) return;
  // The round has already changed the order; the sequence only slides the views to match it.
  mGame.startRoundSequence(sortAndSwapCardPositions());
}

void TablePresenter::show(const round::HandGrouped& grouped, Showing&) {
  const round::Round* model = mGame.roundModel();
  if (grouped.seat != mGame.localSeatID() || !model || !mGame.mWidgets.mPlayerTarget) return;
  mGame.mHandController.unselectAll();
  // The round lays the hand out groups first, newest first; the table follows its order.
  const std::vector<CardRef> hand = mGame.handViews(grouped.seat);
  // Cards are set in place without a slide because the markers below take their height from the
  // first card, which must already be at rest.
  for (std::size_t i = 0; i < hand.size(); ++i) {
    hand[i]->object().setSiblingIndex(static_cast<int>(i));
    hand[i]->object().setLocalPosition(mGame.slotPosition(static_cast<int>(i)));
  }
  const std::vector<std::vector<rummy::Card>>& groups = model->seat(grouped.seat).groups;
  int inGroups = 0;
  for (const std::vector<rummy::Card>& g : groups) inGroups += static_cast<int>(g.size());
  layGroupMarkers(groups, static_cast<int>(hand.size()));
  // Declaring opens once at least ten cards are in groups, whether or not the groups are valid:
  // sizes 4, 3 and 3 make 10 and enable it, while 4 and 3 make 7 and do not.
  mGame.setButton(mGame.mWidgets.mDeclareBtn, inGroups >= 10);
}

void TablePresenter::show(const round::DeckRefilled& refilled, Showing&) {
  platform::logInfo("closed deck refilled with " + std::to_string(refilled.cards) + " cards from the pile");
  mGame.showHint("The closed deck was empty: the discard pile is shuffled into a new deck", 2.0);
  // The refilled deck needs a new top card, as the views of the moved cards are removed by their
  // own events.
  mGame.dealTopCard();
}

// ---- show and declarations -------------------------------------------------------------------------------

void TablePresenter::show(const round::ShowStarted& started, Showing& showing) {
  SeatView* local = mGame.localPlayer();
  // Another seat's show, or one the session reports for this seat, changes nothing here but the
  // timer. What follows is for the user who must now group the hand.
  if (!local || started.seat != local->mID || showing.source.remote) {
    mGame.stopTimer(started.seat);
    return;
  }
  mGame.startRoundSequence(sortAndSwapCardPositions());
  mGame.makeCardsDraggable(*local, false);
  mGame.makeDiscardAndDeckCardsDraggable(false);
  mGame.setButton(mGame.mWidgets.mShowBtn, false);
  mGame.setButton(mGame.mWidgets.mGroupBtn, true);
  mGame.hideHint();
  mGame.setButton(mGame.mWidgets.mSortBtn, false);
  // Nothing more is drawn once the show has begun, so the deck's background is hidden along with
  // the sort button.
  if (mGame.mWidgets.mDeckBG) mGame.mWidgets.mDeckBG->setActive(false);
  mGame.mShowMode = true;
  // Grouping works on selected cards, so selecting is opened together with the group button and
  // starts with nothing selected.
  CardView::mSelectable = true;
  mGame.mHandController.unselectAll();
  mGame.stopTimer(local->mID);
}

// The user's own declaration has its own messages. Another seat's stops that seat's timer, and
// only a correct first one changes the state of the whole table.
void TablePresenter::show(const round::SeatDeclared& declared, Showing& showing) {
  if (declared.seat == mGame.localSeatID() && !showing.source.remote) {
    showLocalDeclaration(declared);
    return;
  }
  mGame.stopTimer(declared.seat);
  if (!declared.first || !declared.correct) return;
  // The first declaration wins and calls on every other seat to declare.
  mGame.stopAllTimers();
  mGame.setShowModeForPlayer();
  // The hint is for a declaration that came through the session; one made on this device ends with
  // the table in show mode and no hint.
  if (!showing.source.remote) return;
  const SeatView* seat = mGame.findPlayer(declared.seat);
  mGame.showHint(DisplayName::cut(seat ? seat->mName : "") + " declared. Group your cards and hit declare",
                 3);
}

void TablePresenter::showLocalDeclaration(const round::SeatDeclared& declared) {
  SeatView* local = mGame.localPlayer();
  if (!local) return;
  // A loss is the user's at once, and stored: leaving before the results does not undo it.
  if (!declared.correct) {
    // The points are a positive loss and are negated here: a wrong declaration of 40 adds -40.
    local->mChips = Chips::add(local->mChips, -declared.points);
    mGame.setChips();
  }
  // A wrong first show stops the round: its settlement says so.
  if (declared.first && !declared.correct) return;
  // A correct declaration after the first counts as a draw and costs nothing. The wrong case can
  // only be a later declaration here, because a wrong first one has already returned.
  if (declared.correct) {
    mGame.showHint(declared.first ? "Show Correct" : "Game draw, you lose nothing", declared.first ? 1.5 : 7);
  } else {
    mGame.showHint("Oops, Wrong Show. You lose $" + std::to_string(declared.points), 7);
  }
}

// ---- seats -----------------------------------------------------------------------------------------------

void TablePresenter::show(const round::SeatDropped& dropped, Showing& showing) {
  // Set before the early returns, so that online the turn change after it waits even if the seat
  // has no view.
  showing.seatLeft = true;
  const round::Round* model = mGame.roundModel();
  SeatView* seat = mGame.findPlayer(dropped.seat);
  if (!seat || !model) return;
  // The model is already past this event, so its phase tells whether the drop also ended the
  // round.
  const bool over = model->phase() == round::Phase::Settled;
  if (seat->isLocal()) {
    // The user's wrong show put the seat out: the loss is the user's at once, and the others play on
    // without it (the one other seat left wins by default).
    const std::string loss = std::to_string(model->seat(dropped.seat).roundPoints);
    seat->mChips = Chips::add(seat->mChips, -model->seat(dropped.seat).roundPoints);
    mGame.setChips();
    mGame.showHint("Oops! Wrong show, you lose $" + loss, 2);
    if (over) return;
    if (mGame.mWidgets.mInfoDialog)
      mGame.mWidgets.mInfoDialog->show("Wrong Show", "You declared a wrong show, you lose $" + loss);
    // The others play on, so the user's part ends here: listeners hear that the round has stopped
    // for this device.
    GameManager::mRoundStopped.raise(&mGame);
    return;
  }
  if (seat->leftTexture) seat->leftTexture->setActive(true);
  if (!over) {
    mGame.showHint(seat->mName + " declared a wrong show, removed from the table", 0.8);
    return;
  }
  // The round is over and another seat was put out, so the user is the one left. Show mode is set
  // and the timers stop while the settlement follows.
  mGame.showHint(seat->mName + " declared a wrong show, you win this game", 2.5);
  mGame.mShowMode = true;
  mGame.stopAllTimers();
}

// The view keeps its own computer flag, which has to follow the round's whenever a seat changes
// hands.
void TablePresenter::show(const round::SeatHandedToComputer& handed, Showing&) {
  if (SeatView* seat = mGame.findPlayer(handed.seat)) seat->mIsAI = true;
}

void TablePresenter::show(const round::SeatHandedToUser& handed, Showing&) {
  if (SeatView* seat = mGame.findPlayer(handed.seat)) seat->mIsAI = false;
}

// ---- the settlement --------------------------------------------------------------------------------------

void TablePresenter::show(const round::RoundSettled& settled, Showing&) {
  const round::Round* model = mGame.roundModel();
  if (!model) return;
  // A round stopped by a wrong first show has no results to announce. The seat at fault sees its
  // loss in a dialog; on any other device this event adds nothing.
  if (settled.wrongShowSeat != 0) {
    if (settled.wrongShowSeat != mGame.localSeatID()) return;
    if (mGame.mWidgets.mInfoDialog)
      mGame.mWidgets.mInfoDialog->show("Wrong Show",
                                       "You declared a wrong show, you lose $" +
                                           std::to_string(model->seat(settled.wrongShowSeat).roundPoints));
    GameManager::mRoundStopped.raise(&mGame);
    return;
  }
  // The seat left alone at the table wins by default, a moment later.
  if (settled.winner != 0 && !model->seat(settled.winner).declared) {
    mGame.startRoundSequence(mGame.declareWinner());
    return;
  }
  // Online the results wait for the master's word that every peer has every declaration.
  if (!mGame.playsOnline()) mGame.announceResults();
}

void TablePresenter::showResults(const round::RoundSettled& settled) {
  mGame.startRoundSequence(animateWinnings(settled));
}

// The settlement is copied into the sequence because it is needed again after the waits, when the
// caller's event may be gone.
platform::Sequence TablePresenter::animateWinnings(round::RoundSettled settled) {
  mGame.animated = true;
  co_await platform::wait(1.0);
  // Looked up after the wait, so that it reflects the seats as they are when the coins fly.
  SeatView* winner = mGame.findPlayer(settled.winner);
  for (SeatView& seat : mGame.mPlayers) {
    // Seat ids start at 1 and the points at 0, so seat 3 reads entry 2. An id of 0 wraps to a huge
    // index and is skipped by the range test.
    const std::size_t index = static_cast<std::size_t>(seat.mID - 1);
    if (seat.mID == settled.winner || index >= settled.points.size()) continue;
    if (!mGame.mWidgets.mCoinsTemplate || !seat.mProfile || !winner || !winner->mProfile) continue;
    Object* panelParent = seat.mProfile->parent();
    if (!panelParent) continue;
    Object& coins = mGame.mWidgets.mCoinsTemplate(*panelParent);
    // Coins start and end 50 to the right of the profile's position, so the same offset is used
    // for the target.
    coins.setPosition(seat.mProfile->position() + Vec3{50, 0, 0});
    coins.setLocalScale(1.0f);
    coins.setActive(true);
    coins.setAsLastSibling();
    if (Object* text = coins.findChild("coins")) mGame.setLabel(text, std::to_string(settled.points[index]));
    const Vec3 target = winner->mProfile->position() + Vec3{50, 0, 0};
    platform::Ref<Object> flying = &coins;
    // The coins vanish on arrival; nothing else refers to them.
    platform::tweenMove(coins, target, 2.0).onComplete([flying] {
      if (flying) flying->destroy();
    });
    // The growth starts after 0.8 seconds and lasts 1.2, so it ends with the flight at 2.0.
    platform::tweenScale(coins, {1.2f, 1.2f, 1.0f}, 1.2).setDelay(0.8);
  }
  // Three seconds cover the two of the flight and leave one more before the results.
  co_await platform::wait(3.0);
  declareResults(settled);
}

// Closes the round on screen. The early return keeps a second call from resetting the table and
// paying the winnings twice.
void TablePresenter::declareResults(const round::RoundSettled& settled) {
  if (mGame.mWidgets.mResultScreen && mGame.mWidgets.mResultScreen->isShowing) return;
  mGame.hidePlayers();
  mGame.mGameFinished = true;
  mGame.resetTable();
  if (mGame.mWidgets.mResultScreen) mGame.mWidgets.mResultScreen->setPlayers(mGame.mPlayers, settled);
  // The winner's device gains the winnings; the losers' devices took their losses at their declarations.
  if (SeatView* local = mGame.localPlayer(); local && local->mID == settled.winner) {
    local->mChips = Chips::add(local->mChips, settled.winnings);
    mGame.setChips();
  }
  // Called last, when the result screen is filled and the chips are up to date.
  mGame.onResultsDeclared();
}

// ---- card placements -----------------------------------------------------------------------------------

void TablePresenter::relayLocalMove(const round::CardMoved& moved) {
  const int localId = mGame.localSeatID();
  if (moved.to.zone == round::Zone::OpenPile)
    mGame.tableSession().discarded(localId, moved.card);
  else
    mGame.tableSession().localTook(localId, moved.from.zone != round::Zone::ClosedDeck);
}

// Lays a card face up on the pile from wherever it is. The parent changes with the card kept in
// place, so the slide to the pile's centre starts there. A missing card or pile is ignored.
void TablePresenter::discardCard(CardRef card) {
  if (!card || !mGame.mWidgets.mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  DeckView::turnFaceUp(*card);
  card->setSelected(false);
  cardObject.setParent(mGame.mWidgets.mDiscardArea.get(), true);
  cardObject.setLocalScale(1.0f);
  cardObject.setLocalRotation({0, 0, 0});
  // Off by default; a caller whose discard may be taken next switches it on again afterwards.
  card->mIsDraggable = false;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  if (mGame.marksJoker(card->mCard)) card->showJokerIcon();
  mGame.playSound(GameManager::CARD_DROP_SOUND);
}

// Like discardCard, but it keeps the facing the caller gave the card and adds no joker mark, so a
// card laid down to show stays hidden.
void TablePresenter::closeCard(CardRef card) {
  if (!card || !mGame.mWidgets.mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  card->setSelected(false);
  cardObject.setParent(mGame.mWidgets.mDiscardArea.get(), true);
  cardObject.setLocalScale(1.0f);
  card->mIsDraggable = false;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  mGame.playSound(GameManager::CARD_DROP_SOUND);
}

// Slides the local hand into the round's order. A card without a view is skipped but keeps its
// slot, so the cards after it still land where the model has them.
platform::Sequence TablePresenter::sortAndSwapCardPositions() {
  const int localId = mGame.localSeatID();
  const std::vector<CardRef> hand = mGame.handViews(localId);
  for (std::size_t i = 0; i < hand.size(); ++i) {
    const CardRef& card = hand[i];
    if (!card) continue;
    card->object().setSiblingIndex(static_cast<int>(i));
    platform::tweenMoveLocal(card->object(), mGame.slotPosition(static_cast<int>(i)), 0.55);
    card->object().setActive(true);
  }
  co_await platform::nextFrame();
  // Found again after the frame, since the seats may have changed while the sequence was waiting.
  SeatView* local = mGame.findPlayer(localId);
  if (!local) co_return;
  if (mGame.handSize() > 13) CardView::mSelectable = true;
  // The sequence also runs outside the user's turn, where the cards must not become draggable.
  if (local->mIsTurn) mGame.makeCardsDraggable(*local, true);
}

// Replaces the bars under the hand's groups. The old ones go first, even when no new ones can be
// made, so an empty hand ends with none.
void TablePresenter::layGroupMarkers(const std::vector<std::vector<rummy::Card>>& groups, int handSize) {
  for (GameManager::ObjectRef& marker : mGame.mGroupImgs)
    if (marker) marker->destroyImmediate();
  mGame.mGroupImgs.clear();
  const round::Round* model = mGame.roundModel();
  if (!model || !mGame.mWidgets.mPlayerTarget || !mGame.mWidgets.mGroupMarkerTemplate || handSize == 0)
    return;
  // The hand's first child gives the height and depth for the markers. It has to be a card, which
  // holds because markers are added behind the cards.
  Object* first = mGame.mWidgets.mPlayerTarget->child(0);
  const float y = first ? first->localPosition().y : 0.0f;
  const float z = first ? first->localPosition().z : 0.0f;
  std::vector<int> sizes;
  for (const std::vector<rummy::Card>& g : groups) sizes.push_back(static_cast<int>(g.size()));
  for (const HandLayout::MarkerSpan& span :
       HandLayout::forCanvas(mGame.engine().canvas()).markerSpans(sizes, handSize)) {
    // Each span names its group by index, so the sizes must be passed in the order of `groups`.
    const Meld meld(groups[static_cast<std::size_t>(span.group)]);
    Object& marker = mGame.mWidgets.mGroupMarkerTemplate(*mGame.mWidgets.mPlayerTarget);
    marker.setLocalScale(1.0f);
    marker.setSize({span.width, HandLayout::MARKER_HEIGHT});
    // The marker's origin is its left end.
    if (Object* bar = marker.findChild("bar")) {
      // A little shorter than the marker, so that neighbouring groups show as separate bars.
      bar->setSize({span.width - 16.0f, HandLayout::MARKER_HEIGHT});
      // Half the span's width centres the bar on the marker: for a span of 200, a bar of 184
      // centred at 100 leaves 8 free at each end.
      bar->setLocalPosition({span.width / 2.0f, span.barY, 0});
      if (auto* image = bar->getComponent<platform::Image>())
        image->color = getMeldColor(PlayerRules::isValidMeldGroup(meld, model->cutJoker()));
    }
    marker.setName(meld.toString());
    marker.setLocalPosition({span.x, y + span.y, z});
    marker.setActive(true);
    mGame.mGroupImgs.push_back(&marker);
    // Markers share a parent with the cards. Kept last, they leave the cards' sibling indices
    // equal to their slots.
    marker.setAsLastSibling();
  }
}

// Any state not named here gets the colour for cards that form no meld.
platform::Color TablePresenter::getMeldColor(MeldState state) const {
  switch (state) {
    case MeldState::PURE_SEQ:
      return mGame.mWidgets.mPureSequenceColor;
    case MeldState::IMPURE_SEQ:
      return mGame.mWidgets.mImpureSeqColor;
    case MeldState::SET:
      return mGame.mWidgets.mSetColor;
    case MeldState::JOKER_MELD:
      return mGame.mWidgets.mJokerMeldColor;
    default:
      return mGame.mWidgets.mNonMeldColor;
  }
}

}  // namespace rummy::table
