// Over 1,000 seeded rounds of the model, played by the computer seats and a bot that also misbehaves
// (refused commands, time-outs, dropped seats, seats handed to the computer, wrong shows): after every
// command each card is in exactly one place, hands hold what the phase allows, and a refused command has
// changed nothing.

#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "RoundPlay.h"

namespace rummy::round {
namespace {

constexpr int ROUNDS = 1000;
constexpr int CARDS = 106;

// Hand sizes the phase allows: 13, and 14 for the seat that has drawn in its turn (and for a computer
// seat that declared straight after its take).
std::string handProblem(const Round& round) {
  if (!round.dealt()) return "";
  for (int id = 1; id <= round.seatCount(); ++id) {
    const SeatState& seat = round.seat(id);
    const std::size_t size = round.hand(id).size();
    const bool mayHold14 = (round.phase() == Phase::Turns && round.turnSeat() == id && seat.drawnThisTurn) ||
                           (seat.declared && seat.melds.size() > 0 && size == 14) ||
                           (seat.dropped && size == 14);
    if (size != 13 && !(size == 14 && mayHold14))
      return "seat " + std::to_string(id) + " holds " + std::to_string(size) + " cards";
  }
  return "";
}

TEST(RoundProperty, EveryCardIsInExactlyOnePlaceAfterEveryCommand) {
  int settled = 0, refused = 0, wrongShows = 0, timeOuts = 0, problems = 0;
  for (int r = 0; r < ROUNDS && problems < 5; ++r) {
    RoundPlayOptions options;
    options.seed = 1000 + static_cast<std::uint64_t>(r);
    options.seats = 2 + r % 3;
    options.localSeat = r % 10 == 9 ? 0 : 1;
    options.mischief = true;
    options.onCommand = [&](const Round& before, const Round& after, const Command& command,
                            const Outcome& outcome) {
      if (problems >= 5) return;
      std::string problem;
      if (!after.places().consistent() || after.places().cardCount() != CARDS) {
        problem = "a card is in no place or in two";
      } else if (!outcome.accepted() && describe(before) != describe(after)) {
        problem = "a refused command changed the round";
      } else if (!outcome.accepted() && outcome.reason.empty()) {
        problem = "a refusal without a reason";
      } else {
        problem = handProblem(after);
      }
      if (std::holds_alternative<TimeOut>(command) && outcome.accepted()) ++timeOuts;
      if (problem.empty()) return;
      ++problems;
      ADD_FAILURE() << "seed " << options.seed << ", command " << command.index() << ": " << problem << "\n"
                    << describe(after);
    };
    const RoundPlayResult result = RoundPlay::play(options);
    EXPECT_TRUE(result.settled) << "seed " << options.seed << " did not settle";
    settled += result.settled;
    refused += result.refused;
    wrongShows += result.wrongShowSeat != 0;
  }
  EXPECT_EQ(settled, ROUNDS);
  // The bot's mischief reached every path it is meant to.
  EXPECT_GT(refused, ROUNDS);
  EXPECT_GT(wrongShows, 0);
  EXPECT_GT(timeOuts, 0);
}

}  // namespace
}  // namespace rummy::round
