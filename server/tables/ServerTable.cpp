/*
 * Runs one round in virtual time that advances only when the host calls in. Moves, absences and
 * returns first play whatever is overdue, then reach the round as commands; timed steps go through
 * `act`. Both paths meet in `apply`, which sends an accepted command's events to the users and
 * then works out from them what falls due next. `nextDue` reads those times according to the
 * phase, and `advance` acts on them one by one until nothing is due. Everything shares one clock,
 * the one behind the `now` the host passes.
 */
#include "tables/ServerTable.h"

#include <algorithm>
#include <type_traits>

#include "fairness/DeckCommitment.h"
#include "round/ComputerSeat.h"
#include "round/RoundView.h"
#include "round/SeatSight.h"

namespace rummy::tables {

namespace {

using round::Phase;

// Every move of a round is a handful of commands: a round that needs more in one call is stuck.
constexpr int MAX_STEPS_PER_ADVANCE = 10000;
// The slot number that `request` hands to the round as -1.
constexpr std::uint8_t LAST_SLOT = 255;
// The moves a returning user is told were played for it: the latest ones.
constexpr std::size_t MAX_PLAYED_WHILE_AWAY = 20;

round::RoundSetup setupOf(const ServerTableOptions& options, const DealerDeck& deck) {
  round::RoundSetup setup{options.seats, 0, deck.deck, options.turnSeconds};
  setup.userSeats = options.userSeats;
  return setup;
}

// The first event of type E, or null. It points into the outcome, so it must not outlive it.
template <class E>
const E* find(const round::Outcome& outcome) {
  for (const round::Event& event : outcome.events)
    if (const E* e = std::get_if<E>(&event)) return e;
  return nullptr;
}

}  // namespace

// The round is set up from the members, since the parameters have been moved from by then. This
// needs mOptions and mDeck declared before mRound.
ServerTable::ServerTable(ServerTableOptions options, DealerDeck deck, Send send)
    : mOptions(std::move(options)),
      mDeck(std::move(deck)),
      mSend(std::move(send)),
      mRound(setupOf(mOptions, mDeck)),
      mThink(mOptions.thinkSeed) {}

// Stays true while the user is away; whether the computer plays the seat now is the round's
// `isComputer`.
bool ServerTable::isUser(int seat) const {
  return std::find(mOptions.userSeats.begin(), mOptions.userSeats.end(), seat) != mOptions.userSeats.end();
}

// The bounds are tenths of a second: think(10, 69) gives 1.0 to 6.9 seconds.
double ServerTable::think(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(mThink) / 10.0;
}

// The commitment goes out before the deal is applied, so each user holds it before any card event.
// The same deck and salt are revealed once the round is settled.
void ServerTable::start(double now) {
  const std::string commitment = fairness::deckCommitment(mDeck.deck, mDeck.salt);
  const auto turnMillis = static_cast<std::uint32_t>(mOptions.turnSeconds * 1000.0);
  std::vector<std::uint8_t> users;
  for (int seat : mOptions.userSeats) users.push_back(static_cast<std::uint8_t>(seat));
  for (int seat : mOptions.userSeats)
    mSend(seat, roomprotocol::TableDealt{static_cast<std::uint8_t>(mOptions.seats),
                                         static_cast<std::uint8_t>(seat), turnMillis, commitment, users});
  apply(round::Deal{}, now);
  mBeginAt = now + mOptions.dealSeconds;
}

// Overdue steps are played first, so a move that comes after its deadline meets a round where the
// time-out has already been applied. The command carries the caller's seat, and a seat that is not
// a user's gets no answer.
void ServerTable::request(int seat, const roomprotocol::TableRequest& request, double now) {
  advance(now);
  if (!isUser(seat)) return;
  if (mRound.seat(seat).isComputer) {
    mSend(seat, roomprotocol::TableRefused{static_cast<std::uint8_t>(round::Refusal::AlreadyComputer),
                                           "the computer plays this seat while its user is away"});
    return;
  }
  const round::Command command = std::visit(
      [seat](const auto& r) -> round::Command {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, roomprotocol::TableTakeDeckTop>)
          return round::TakeDeckTop{seat};
        else if constexpr (std::is_same_v<R, roomprotocol::TableTakeOpenCard>)
          return round::TakeOpenCard{seat, r.slot == LAST_SLOT ? -1 : r.slot};
        else if constexpr (std::is_same_v<R, roomprotocol::TableDiscard>)
          return round::Discard{seat, r.card};
        else if constexpr (std::is_same_v<R, roomprotocol::TableShow>)
          return round::Show{seat, r.card};
        else if constexpr (std::is_same_v<R, roomprotocol::TableDeclare>)
          return round::Declare{seat, r.melds};
        else if constexpr (std::is_same_v<R, roomprotocol::TableDrop>)
          return round::Drop{seat};
        else
          return round::DropSeat{seat};
      },
      request);
  apply(command, now, seat);
}

void ServerTable::userAway(int seat, double now) {
  advance(now);
  if (isUser(seat)) apply(round::HandToComputer{seat}, now);
}

void ServerTable::userBack(int seat, double now) {
  advance(now);
  if (!isUser(seat) || !mRound.seat(seat).isComputer) return;
  // The device may have missed anything: it starts again from the round as its seat knows it now.
  round::RoundViewState view = round::RoundView::of(mRound, seat).state();
  // Deadlines leave as seconds remaining, because a device does not share this clock: 130 at time
  // 118 is sent as 12.
  if (view.turnDeadline) *view.turnDeadline -= now;
  std::vector<round::SeenEvent>& played = mPlayedWhileAway[seat];
  mSend(seat, roomprotocol::TableSnapshot{std::move(view), std::move(played)});
  mPlayedWhileAway.erase(seat);
  // Applied after the snapshot is sent, so the events it causes reach the device on top of the
  // state they change.
  apply(round::HandToUser{seat}, now);
}

// Seats count from 1, so an `answerSeat` of 0 means that nobody is told of a refusal. A refused
// command leaves the timers and mAccepted as they were, which `advance` relies on to notice a lack
// of progress.
void ServerTable::apply(const round::Command& command, double at, int answerSeat) {
  const round::Outcome outcome = mRound.apply(command, at);
  if (!outcome.accepted()) {
    if (answerSeat != 0)
      mSend(answerSeat,
            roomprotocol::TableRefused{static_cast<std::uint8_t>(outcome.refusal), outcome.reason});
    return;
  }
  ++mAccepted;
  broadcast(outcome, at);
  schedule(outcome, at);
  // Checked after the broadcast, so the events that settle the round arrive before the deck is
  // revealed; the flag keeps the reveal to one.
  if (settled() && !mRevealed) {
    mRevealed = true;
    for (int seat : mOptions.userSeats) mSend(seat, roomprotocol::TableRevealed{mDeck.deck, mDeck.salt});
  }
}

// Turns events into the times `nextDue` reads. The order matters: the settled check comes last and
// clears whatever the earlier branches set.
void ServerTable::schedule(const round::Outcome& outcome, double at) {
  if (const auto* turn = find<round::TurnChanged>(outcome)) {
    // A time left over from the previous turn must not fire in this one.
    mComputerAt.reset();
    if (mRound.seat(turn->seat).isComputer) {
      mComputerStep = ComputerStep::Take;
      mComputerAt = at + think(10, 69);
    }
  }
  if (const auto* handed = find<round::SeatHandedToComputer>(outcome)) {
    if (mRound.phase() == Phase::Turns && mRound.turnSeat() == handed->seat) {
      // The computer plays on from where the user left the turn.
      const bool drawn = mRound.seat(handed->seat).drawnThisTurn;
      mComputerStep = drawn ? ComputerStep::Finish : ComputerStep::Take;
      mComputerAt = at + (drawn ? 0.3 : think(10, 69));
    } else if (mRound.phase() == Phase::Show || mRound.phase() == Phase::Declarations) {
      mComputerAt = at;  // it declares now
    }
  }
  if (find<round::ShowStarted>(outcome)) {
    mComputerAt.reset();
    mDeclareBy = at + mOptions.declareSeconds;
  }
  if (const auto* declared = find<round::SeatDeclared>(outcome);
      declared && declared->first && mRound.phase() == Phase::Declarations) {
    // The other seats declare: the computer ones at once, the users within their time.
    mDeclareBy = at + mOptions.declareSeconds;
    mComputerAt = at;
  }
  if (settled()) {
    mComputerAt.reset();
    mDeclareBy.reset();
  }
}

// Sends each user its own view of the events, and nothing when it sees none of them. Seats whose
// user is away are sent theirs too, and their moves are also kept for the snapshot.
void ServerTable::broadcast(const round::Outcome& outcome, double at) {
  for (int seat : mOptions.userSeats) {
    std::vector<round::SeenEvent> seen = round::seenBy(seat, outcome.events);
    if (seen.empty()) continue;
    if (mRound.seat(seat).isComputer) remember(seat, seen);
    for (round::SeenEvent& event : seen)
      if (auto* e = std::get_if<round::Event>(&event))
        if (auto* turn = std::get_if<round::TurnChanged>(e); turn && turn->deadline) *turn->deadline -= at;
    mSend(seat, roomprotocol::TableEvents{std::move(seen)});
  }
}

void ServerTable::remember(int seat, const std::vector<round::SeenEvent>& seen) {
  std::vector<round::SeenEvent>& played = mPlayedWhileAway[seat];
  for (const round::SeenEvent& event : seen) {
    const auto* e = std::get_if<round::Event>(&event);
    if (!e) continue;
    const auto* moved = std::get_if<round::CardMoved>(e);
    // Only cards entering or leaving this seat's hand and its own declaration count as moves
    // played for it.
    const bool own =
        (moved && ((moved->from.zone == round::Zone::Hand && moved->from.seat == seat) ||
                   (moved->to.zone == round::Zone::Hand && moved->to.seat == seat))) ||
        (std::holds_alternative<round::SeatDeclared>(*e) && std::get<round::SeatDeclared>(*e).seat == seat);
    if (!own) continue;
    played.push_back(event);
    // The oldest goes first: a 21st move pushes out the first.
    if (played.size() > MAX_PLAYED_WHILE_AWAY) played.erase(played.begin());
  }
}

// Only the current phase decides which timer counts, so a time left in another one is ignored.
std::optional<double> ServerTable::nextDue() const {
  switch (mRound.phase()) {
    case Phase::Dealing:
      return mBeginAt;
    case Phase::Turns:
      if (mRound.seat(mRound.turnSeat()).isComputer) return mComputerAt;
      return mRound.turnDeadline();
    case Phase::Show:
      return mRound.seat(mRound.showingSeat()).isComputer ? mComputerAt : mDeclareBy;
    case Phase::Declarations: {
      // The earliest time among the seats still to declare. With the computers due at 100 and the
      // users at 130 it is 100, then 130 once the computer seats have declared.
      std::optional<double> due;
      for (int seat = 1; seat <= mRound.seatCount(); ++seat) {
        const round::SeatState& state = mRound.seat(seat);
        if (state.declared || state.dropped) continue;
        const std::optional<double> by = state.isComputer ? mComputerAt : mDeclareBy;
        if (by && (!due || *by < *due)) due = by;
      }
      return due;
    }
    case Phase::Settled:
      break;
  }
  return std::nullopt;
}

// `at` is the moment the step fell due, not the host's present time, so follow-up times do not
// drift when the host calls late.
void ServerTable::act(double at) {
  switch (mRound.phase()) {
    case Phase::Dealing:
      mBeginAt.reset();
      apply(round::BeginTurns{mOptions.firstSeat}, at);
      return;
    case Phase::Turns: {
      const int seat = mRound.turnSeat();
      if (!mRound.seat(seat).isComputer) {
        apply(round::TimeOut{seat}, at);
        return;
      }
      // Cleared before the command is applied, because `schedule` may set it for the next seat
      // during that call.
      mComputerAt.reset();
      if (mComputerStep == ComputerStep::Take) {
        const round::Command take = round::ComputerSeat::chooseTake(mRound, seat);
        const bool open = std::holds_alternative<round::TakeOpenCard>(take);
        const double thought = think(10, 69);
        apply(take, at);
        // The finish is planned only if the seat still has the turn and has drawn, as the take may
        // have changed either.
        if (mRound.phase() == Phase::Turns && mRound.turnSeat() == seat && mRound.seat(seat).drawnThisTurn) {
          mComputerStep = ComputerStep::Finish;
          // Taking the open card shortens the pause. With a thought of 6.0 and a second draw of
          // 3.0 the finish comes 5.3 seconds later, against 6.3 after a card from the deck.
          mComputerAt = at + (open ? thought / 3 : thought * 0.5) + think(20, 49) + 0.3;
        }
        return;
      }
      apply(round::ComputerSeat::chooseFinish(mRound, seat), at);
      return;
    }
    case Phase::Show:
    case Phase::Declarations: {
      // Computer seats (and users away) declare when due; a user still arranging when its time is up is
      // declared for, as the computer would declare its hand.
      const bool computersDue = mComputerAt && at >= *mComputerAt;
      const bool usersDue = mDeclareBy && at >= *mDeclareBy;
      // Due times are cleared before any seat declares: the first declaration sets new ones
      // through `schedule`, and clearing afterwards would lose them.
      if (computersDue) mComputerAt.reset();
      if (usersDue) mDeclareBy.reset();
      for (int seat = 1; seat <= mRound.seatCount() && !settled(); ++seat) {
        const round::SeatState& state = mRound.seat(seat);
        if (state.declared || state.dropped) continue;
        if (mRound.phase() == Phase::Show && seat != mRound.showingSeat()) continue;
        if (state.isComputer ? computersDue : usersDue)
          apply(round::ComputerSeat::declaration(mRound, seat), at);
      }
      return;
    }
    case Phase::Settled:
      return;
  }
}

// One call may play many steps, since each can schedule another that is also due by `now`.
// Something due exactly at `now` is played.
void ServerTable::advance(double now) {
  for (int steps = 0; steps < MAX_STEPS_PER_ADVANCE; ++steps) {
    const std::optional<double> due = nextDue();
    if (!due || *due > now) return;
    const std::uint64_t accepted = mAccepted;
    act(*due);
    // Nothing the round accepted and the same thing due again: drop it rather than try for ever.
    if (mAccepted == accepted && nextDue() == due) return;
  }
}

}  // namespace rummy::tables
