#pragma once
// One round of a table the server runs. It holds the round model, dealt from a `DealerDeck`, and all the
// table's timing in its own virtual time: the deal before the first turn, each user's turn deadline (the
// model's), the time to declare after a show, the computer seats' think times. Users send moves for their
// own seats; each user is sent only what its seat may see (`round::seenBy`), the deck's commitment at the
// deal and its reveal after the settlement. A user who goes away is played by the computer until it is
// back, and then given a snapshot of its seat's view and the moves played for it. The host delivers the
// messages and calls `advance` at `nextDue`.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "room-protocol/TableMessages.h"
#include "round/Round.h"
#include "tables/DealerDeck.h"

namespace rummy::tables {

struct ServerTableOptions {
  int seats = 4;
  std::vector<int> userSeats;  // the others are computer seats
  int firstSeat = 1;
  double turnSeconds = round::RoundSetup::TURN_TIME_OUT_SECONDS;
  // What the deal takes on the devices before the first turn.
  double dealSeconds = 5.0;
  // After a show, how long a user has to arrange and declare; then its hand is declared as the computer
  // would declare it.
  double declareSeconds = round::RoundSetup::TURN_TIME_OUT_SECONDS;
  std::uint64_t thinkSeed = 1;  // the computer seats' think times
};

class ServerTable {
 public:
  using Send = std::function<void(int seat, const roomprotocol::TableUpdate&)>;

  ServerTable(ServerTableOptions options, DealerDeck deck, Send send);

  // Deals: every user is told its seat and the deck's commitment, then sees its own hand dealt.
  void start(double now);
  // A user's move for its own seat; a refused one is answered to that seat alone.
  void request(int seat, const roomprotocol::TableRequest& request, double now);
  // The seat's user left or lost its connection: the computer plays it. Back, the user plays on.
  void userAway(int seat, double now);
  void userBack(int seat, double now);

  // Plays everything due by `now`, each at the moment it fell due.
  void advance(double now);
  // When something is next due; nothing once the round is settled.
  std::optional<double> nextDue() const;

  const round::Round& round() const { return mRound; }
  bool settled() const { return mRound.phase() == round::Phase::Settled; }

 private:
  enum class ComputerStep { Take, Finish };

  void apply(const round::Command& command, double at, int answerSeat = 0);
  void broadcast(const round::Outcome& outcome, double at);
  // What the computer played for an absent user, to tell it when it is back.
  void remember(int seat, const std::vector<round::SeenEvent>& seen);
  // After every accepted command: what falls due next.
  void schedule(const round::Outcome& outcome, double at);
  void act(double at);
  double think(int low, int high);
  bool isUser(int seat) const;

  ServerTableOptions mOptions;
  DealerDeck mDeck;
  Send mSend;
  round::Round mRound;
  std::mt19937_64 mThink;
  std::optional<double> mBeginAt;
  // When a computer seat (or a user away) is next to move or to declare.
  std::optional<double> mComputerAt;
  ComputerStep mComputerStep = ComputerStep::Take;
  // Until when the users still to declare after a show may do so.
  std::optional<double> mDeclareBy;
  std::map<int, std::vector<round::SeenEvent>> mPlayedWhileAway;
  bool mRevealed = false;
  std::uint64_t mAccepted = 0;
};

}  // namespace rummy::tables
