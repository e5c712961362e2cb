// A table the server runs, in virtual time. Users are bots that see only their own seat's messages and
// answer through requests; the computer seats are the table's own.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fairness/DeckAudit.h"
#include "fairness/DeckCommitment.h"
#include "round/ComputerSeat.h"
#include "tables/ServerTable.h"

namespace rummy::tables {
namespace {

using roomprotocol::TableUpdate;
using round::Phase;

// What one user's device received.
struct Device {
  std::vector<TableUpdate> received;
  std::optional<fairness::DeckAudit> audit;

  // Copies the updates of type T in the order they arrived, so front() and back() of the result
  // are the first and last of that kind.
  template <class T>
  std::vector<T> all() const {
    std::vector<T> found;
    for (const TableUpdate& update : received)
      if (const T* t = std::get_if<T>(&update)) found.push_back(*t);
    return found;
  }
  // Counts events of type E over every batch received; entries of a SeenEvent that are not a plain
  // round::Event are passed over.
  template <class E>
  int seen() const {
    int count = 0;
    for (const auto& events : all<roomprotocol::TableEvents>())
      for (const round::SeenEvent& event : events.events)
        if (const auto* e = std::get_if<round::Event>(&event)) count += std::holds_alternative<E>(*e);
    return count;
  }
};

// Runs one table and records what it sends to each seat. The callback given to the table captures
// this, so a TableRun has to stay where it was built: a copy's table would still report to the
// first object.
class TableRun {
 public:
  TableRun(ServerTableOptions options, std::uint64_t deckSeed)
      : mTable(options, deckFor(deckSeed),
               [this](int seat, const TableUpdate& update) { receive(seat, update); }) {}

  static DealerDeck deckFor(std::uint64_t seed) {
    DealerDeck deck = DealerDeck::shuffled();
    // A seeded order keeps a failing case repeatable; the dealer's own shuffle has its own test.
    std::mt19937_64 random(seed);
    std::shuffle(deck.deck.begin(), deck.deck.end(), random);
    return deck;
  }

  // The audit is created by the TableDealt message and fed each later batch of events, so it holds
  // the commitment before it sees a card move. A batch that arrives first fails the test but is
  // still recorded.
  void receive(int seat, const TableUpdate& update) {
    Device& device = mDevices[seat];
    if (const auto* dealt = std::get_if<roomprotocol::TableDealt>(&update))
      device.audit.emplace(dealt->seats, dealt->commitment);
    if (const auto* events = std::get_if<roomprotocol::TableEvents>(&update)) {
      EXPECT_TRUE(device.audit) << "events before the deal's commitment";
      if (device.audit) device.audit->saw(events->events);
    }
    device.received.push_back(update);
  }

  // Plays until settled: every user moves `userDelay` seconds after it may, through its own requests.
  void play(double userDelay, double limit = 3600) {
    // Each pass jumps mNow to whichever comes first, the user's planned move or the table's next
    // due time. With a delay of 1, a user who may move at 5 takes at 6; the next pass plans the
    // finish, which is sent at 7. Reaching the limit ends the loop without a failure, so callers
    // check settled() themselves.
    mTable.start(mNow);
    while (!mTable.settled() && mNow < limit) {
      std::optional<double> next = mTable.nextDue();
      const std::optional<std::pair<int, roomprotocol::TableRequest>> move = userMove();
      // A tie goes to the user: a move planned for the very moment of a deadline is sent before
      // the table is advanced to it.
      if (move && mUserAt && (!next || *mUserAt <= *next)) {
        mNow = *mUserAt;
        mUserAt.reset();
        mTable.request(move->first, move->second, mNow);
        continue;
      }
      // This pass only sets the time of the move. The move itself is worked out again on the next
      // pass, so what is sent always fits the round as it then stands.
      if (move && !mUserAt) {
        mUserAt = mNow + userDelay;
        continue;
      }
      ASSERT_TRUE(next) << "nothing due and no user to move: the table stalled";
      mNow = *next;
      mTable.advance(mNow);
    }
  }

  // What a user whose turn or declaration it is sends, decided as the computer would on its own hand.
  std::optional<std::pair<int, roomprotocol::TableRequest>> userMove() const {
    const round::Round& round = mTable.round();
    // Seats in mIdle count as having no user to move, so userMove() returns nothing for them and
    // play() goes on by the table's own due times.
    auto isUser = [&](int seat) { return !round.seat(seat).isComputer && !mIdle.count(seat); };
    if (round.phase() == Phase::Turns && isUser(round.turnSeat())) {
      const int seat = round.turnSeat();
      // A turn takes two requests: before the draw the seat chooses where to take from, and once
      // drawnThisTurn is set it chooses how to finish.
      const round::Command command = round.seat(seat).drawnThisTurn
                                         ? round::ComputerSeat::chooseFinish(round, seat)
                                         : round::ComputerSeat::chooseTake(round, seat);
      return std::pair{seat, toRequest(command)};
    }
    // Returns the lowest user seat that has neither declared nor dropped. Two users who both owe a
    // declaration therefore send them one after the other, each after its own delay.
    if (round.phase() == Phase::Declarations)
      for (int seat = 1; seat <= round.seatCount(); ++seat)
        if (isUser(seat) && !round.seat(seat).declared && !round.seat(seat).dropped)
          return std::pair{seat, toRequest(round::ComputerSeat::declaration(round, seat))};
    return std::nullopt;
  }

  // Any command other than the three tested becomes a take from the closed deck. The melds of a
  // Declare are dereferenced without a test, so they have to be set.
  static roomprotocol::TableRequest toRequest(const round::Command& command) {
    if (std::holds_alternative<round::TakeOpenCard>(command)) return roomprotocol::TableTakeOpenCard{};
    if (const auto* d = std::get_if<round::Discard>(&command)) return roomprotocol::TableDiscard{d->card};
    if (const auto* d = std::get_if<round::Declare>(&command)) return roomprotocol::TableDeclare{*d->melds};
    return roomprotocol::TableTakeDeckTop{};
  }

  ServerTable mTable;
  std::map<int, Device> mDevices;
  std::set<int> mIdle;  // users that never move
  double mNow = 0;
  // When the pending user move is sent; empty while none is planned, which is how play() tells a
  // new move from one already waiting.
  std::optional<double> mUserAt;
};

TEST(ServerTable, WholeRoundsEachUserSeesOnlyItsViewAndTheRevealHolds) {
  int rounds = 0, computerWins = 0, userWins = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    ServerTableOptions options;
    // The seeds mix table sizes and numbers of users: seed 1 gives 3 seats with one user, seed 2
    // gives 4 seats with two, and seed 6 gives 2 seats that are both users.
    options.seats = 2 + static_cast<int>(seed % 3);
    options.userSeats = seed % 2 ? std::vector<int>{1} : std::vector<int>{1, 2};
    options.thinkSeed = seed;
    TableRun run(options, seed);
    run.play(1.0);
    ASSERT_TRUE(run.mTable.settled()) << "seed " << seed;
    ++rounds;
    const round::Round& round = run.mTable.round();
    int lost = 0;
    // What the winner gains has to equal the sum of the other seats' points. The sum is compared
    // only when there is a winner, seat 0 standing for none.
    for (int seat = 1; seat <= round.seatCount(); ++seat)
      if (seat != round.winner()) lost += round.seat(seat).roundPoints;
    if (round.winner() != 0) {
      EXPECT_EQ(round.winnings(), lost) << "seed " << seed;
    }
    (std::count(options.userSeats.begin(), options.userSeats.end(), round.winner()) ? userWins
                                                                                    : computerWins)++;
    for (int seat : options.userSeats) {
      const Device& device = run.mDevices[seat];
      ASSERT_FALSE(device.received.empty());
      // The deal has to be the first message to a device; std::get throws if it is another kind.
      const auto dealt = std::get<roomprotocol::TableDealt>(device.received.front());
      EXPECT_EQ(dealt.seat, seat);
      const auto revealed = device.all<roomprotocol::TableRevealed>();
      ASSERT_EQ(revealed.size(), 1u) << "seed " << seed;
      EXPECT_TRUE(std::holds_alternative<roomprotocol::TableRevealed>(device.received.back()));
      // The audit was built from the commitment sent with the deal and followed the events this
      // seat saw, so an empty result ties the revealed deck and salt to both.
      EXPECT_EQ(device.audit->check(revealed[0].deck, revealed[0].salt), "")
          << "seed " << seed << " seat " << seat;
      EXPECT_EQ(device.seen<round::RoundSettled>(), 1);
      for (const auto& events : device.all<roomprotocol::TableEvents>())
        for (const round::SeenEvent& event : events.events) {
          const auto* e = std::get_if<round::Event>(&event);
          const auto* moved = e ? std::get_if<round::CardMoved>(e) : nullptr;
          if (!moved) continue;
          // A CardMoved names the card's path, so one from the closed deck into another seat's
          // hand must not reach this device. The seat's own draws are allowed.
          EXPECT_FALSE(moved->from.zone == round::Zone::ClosedDeck && moved->to.zone == round::Zone::Hand &&
                       moved->to.seat != seat)
              << "seat " << seat << " saw another seat's draw";
          EXPECT_NE(moved->to.zone, round::Zone::ClosedDeck) << "seat " << seat << " saw the deck's order";
        }
    }
  }
  // Without a win on each side, the loop could pass while one kind of seat never finished a round.
  EXPECT_GT(userWins, 0);
  EXPECT_GT(computerWins, 0);
}

TEST(ServerTable, AUserThatDoesNotMoveTimesOutAtTheModelsDeadline) {
  ServerTableOptions options;
  options.seats = 2;
  options.userSeats = {1};
  TableRun run(options, 7);
  run.mTable.start(0);
  run.mTable.advance(options.dealSeconds);
  const std::optional<double> deadline = run.mTable.round().turnDeadline();
  // The assertion also guards the dereferences of deadline further down, since an empty optional
  // compares unequal to the number.
  ASSERT_EQ(deadline, options.dealSeconds + options.turnSeconds);
  EXPECT_EQ(run.mTable.nextDue(), deadline);
  // Its device was told the deadline as time left.
  const auto events = run.mDevices[1].all<roomprotocol::TableEvents>().back().events;
  // The turn change has to be the last event of the batch. The round keeps the deadline as a point
  // in virtual time, dealSeconds + turnSeconds, while the device gets the plain turnSeconds.
  const auto& turn = std::get<round::TurnChanged>(std::get<round::Event>(events.back()));
  EXPECT_EQ(turn.deadline, options.turnSeconds);

  // A millisecond early nothing happens; at the deadline itself the turn ends, so the limit is
  // inclusive.
  run.mTable.advance(*deadline - 0.001);
  EXPECT_EQ(run.mDevices[1].seen<round::TurnTimedOut>(), 0);
  run.mTable.advance(*deadline);
  EXPECT_EQ(run.mDevices[1].seen<round::TurnTimedOut>(), 1);
  EXPECT_EQ(run.mTable.round().turnSeat(), 2);
}

TEST(ServerTable, TheComputerPlaysAnAbsentUserAndTheReturningUserGetsAFreshTurn) {
  ServerTableOptions options;
  options.seats = 3;
  options.userSeats = {1, 2};
  TableRun run(options, 11);
  run.mTable.start(0);
  run.mTable.advance(options.dealSeconds);
  run.mTable.request(1, roomprotocol::TableTakeDeckTop{}, 6);
  // Seat 1 has already drawn when its user leaves, so the computer takes over in the middle of a
  // turn and has only the finish left to play.
  run.mTable.userAway(1, 7);
  // The computer finishes the turn the user began: it discards, and the turn passes on.
  run.mTable.advance(8);
  EXPECT_EQ(run.mTable.round().turnSeat(), 2);
  EXPECT_EQ(run.mDevices[2].seen<round::SeatHandedToComputer>(), 1);

  // A move from the seat while the computer plays it is refused to that seat alone.
  run.mTable.request(1, roomprotocol::TableTakeDeckTop{}, 9);
  EXPECT_EQ(run.mDevices[1].all<roomprotocol::TableRefused>().size(), 1u);
  EXPECT_TRUE(run.mDevices[2].all<roomprotocol::TableRefused>().empty());

  // Seat 2 plays, seat 3 (a computer) plays, and seat 1's turn is the computer's while its user is away.
  run.mTable.request(2, roomprotocol::TableTakeDeckTop{}, 10);
  run.mTable.request(2, roomprotocol::TableDiscard{run.mTable.round().hand(2).back()}, 11);
  // Small steps stop the loop soon after seat 1's turn begins, before the computer has played it
  // out. The cap of 60 ends the loop if that turn never comes, and the next assertion then fails.
  double now = 11;
  while (run.mTable.round().turnSeat() != 1 && now < 60) run.mTable.advance(now += 0.1);
  ASSERT_EQ(run.mTable.round().turnSeat(), 1);
  // A seat the computer plays has no deadline. On return the user gets a full turnSeconds counted
  // from now, not what is left of some earlier turn.
  EXPECT_FALSE(run.mTable.round().turnDeadline());
  run.mTable.userBack(1, now);
  EXPECT_EQ(run.mTable.round().turnDeadline(), now + options.turnSeconds);
  // The returning device is given its seat's view and what the computer played for it, then the events.
  const auto snapshots = run.mDevices[1].all<roomprotocol::TableSnapshot>();
  ASSERT_EQ(snapshots.size(), 1u);
  round::RoundView view(snapshots[0].view);
  EXPECT_TRUE(view.valid());
  // Thirteen cards show that seat 1 has not drawn yet in this turn.
  EXPECT_EQ(view.hand().size(), 13u);
  EXPECT_EQ(view.turnSeat(), 1);
  // The discard of the turn the user began, at least.
  ASSERT_GE(snapshots[0].playedForYou.size(), 1u);
  const auto& discard = std::get<round::CardMoved>(std::get<round::Event>(snapshots[0].playedForYou.front()));
  EXPECT_EQ(discard.from, (round::Place{round::Zone::Hand, 1}));
  EXPECT_EQ(discard.to.zone, round::Zone::OpenPile);
  // The batch sent after the snapshot has to apply cleanly on top of it. Only then does the view
  // show seat 1 as a user again, with its deadline as time left.
  const std::vector<round::SeenEvent> after = run.mDevices[1].all<roomprotocol::TableEvents>().back().events;
  for (const round::SeenEvent& event : after) EXPECT_TRUE(view.apply(event));
  EXPECT_TRUE(view.seatView(1).isComputer == false);
  EXPECT_EQ(view.turnDeadline(), options.turnSeconds);
  EXPECT_EQ(run.mDevices[2].seen<round::SeatHandedToUser>(), 1);
}

TEST(ServerTable, AUserWhoDoesNotDeclareAfterAShowIsDeclaredForWhenItsTimeIsUp) {
  // Seat 2 (a computer) shows at some point; seat 1, a user that never moves, is timed out turn after
  // turn and then declared for.
  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    ServerTableOptions options;
    options.seats = 2;
    options.userSeats = {1};
    options.turnSeconds = 10;
    options.declareSeconds = 30;
    TableRun run(options, seed);
    // Set before play() so that no move is ever planned for seat 1, and each of its turns runs to
    // the timeout.
    run.mIdle = {1};
    run.play(1.0, 20000);
    ASSERT_TRUE(run.mTable.settled());
    // Seat 1 is left to be declared for only when seat 2 wins, so other outcomes move on to the
    // next seed. The first round that fits ends the test, and running out of seeds fails it.
    if (run.mTable.round().winner() != 2) continue;
    EXPECT_TRUE(run.mTable.round().seat(1).declared);
    EXPECT_GE(run.mDevices[1].seen<round::TurnTimedOut>(), 1);
    return;
  }
  FAIL() << "no round in which the computer seat showed";
}

TEST(ServerTable, AUserDropsInItsTurnAndTheOthersSeeIt) {
  ServerTableOptions options;
  options.seats = 3;
  options.userSeats = {1, 2};
  TableRun run(options, 5);
  run.mTable.start(0);
  run.mTable.advance(options.dealSeconds);
  run.mTable.request(1, roomprotocol::TableDrop{}, 6);
  EXPECT_TRUE(run.mTable.round().seat(1).dropped);
  // Seat 1 drops before drawing in its first turn, which costs the fixed first-drop points
  // whatever its hand holds.
  EXPECT_EQ(run.mTable.round().seat(1).roundPoints, round::Round::FIRST_DROP_POINTS);
  EXPECT_EQ(run.mDevices[2].seen<round::SeatDropped>(), 1);
  EXPECT_EQ(run.mTable.round().turnSeat(), 2);
  // A drop after the take is refused to that seat.
  run.mTable.request(2, roomprotocol::TableTakeDeckTop{}, 7);
  run.mTable.request(2, roomprotocol::TableDrop{}, 8);
  // Asserted rather than expected, because the next check indexes the first refusal.
  ASSERT_EQ(run.mDevices[2].all<roomprotocol::TableRefused>().size(), 1u);
  EXPECT_EQ(run.mDevices[2].all<roomprotocol::TableRefused>()[0].refusal,
            static_cast<std::uint8_t>(round::Refusal::AlreadyDrawn));
}

TEST(ServerTable, RefusedMovesAreAnsweredToTheirSeatAlone) {
  ServerTableOptions options;
  options.seats = 3;
  options.userSeats = {1, 2};
  TableRun run(options, 3);
  run.mTable.start(0);
  run.mTable.advance(options.dealSeconds);
  run.mTable.request(2, roomprotocol::TableTakeDeckTop{}, 6);  // not its turn
  run.mTable.request(3, roomprotocol::TableTakeDeckTop{}, 6);  // the computer's seat: nobody's to move
  const auto refused = run.mDevices[2].all<roomprotocol::TableRefused>();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].refusal, static_cast<std::uint8_t>(round::Refusal::NotYourTurn));
  EXPECT_TRUE(run.mDevices[1].all<roomprotocol::TableRefused>().empty());
  // A device entry appears when an update arrives or a test looks it up with []. count() creates
  // none, so zero here means that nothing of any kind was sent to the computer's seat.
  EXPECT_EQ(run.mDevices.count(3), 0u);
  EXPECT_EQ(run.mTable.round().turnSeat(), 1);
}

}  // namespace
}  // namespace rummy::tables
