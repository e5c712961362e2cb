#pragma once
// Who runs the round the table shows. The presenter (`GameManager`) shows every seat's moves the same way
// whatever the kind of table; what differs is behind this interface: where a move made on this device goes
// on to, who plays the computer seats, and who times the turns.
//
//   LocalTableSession   offline and filled tables: this device plays every computer seat on its own clock
//   PeerTableSession    the peer protocol: the moves travel to the other peers, the master plays the
//                       computer seats and announces the turns
//
// The presenter tells the session what the round did here (in the names of seats and moves, never of
// messages), and the session answers with calls into the presenter, as the moves of the other seats arrive.

#include <vector>

#include "rules/Card.h"
#include "rules/Meld.h"

namespace rummy::table {

class TableSession {
 public:
  virtual ~TableSession() = default;

  // This device plays the computer seats (and the seats of users who went away).
  virtual bool runsComputerSeats() const = 0;

  // The deal is shown here; the first turn follows when the table gives it.
  virtual void dealShown() = 0;
  // The table shows `seat`'s turn from now on (the round gave it the turn): a computer seat played here
  // starts its turn, and a turn this device times runs out at the round's deadline.
  virtual void turnShown(int seat) = 0;
  // The round took a card into the local user's hand (`openCard`: the open card, else the deck's top).
  virtual void localTook(int seat, bool openCard) = 0;
  // The same for a computer seat played here. True when its turn goes straight on here to the discard;
  // false when the other devices must have the card first (the session then calls `discardAICard`).
  virtual bool computerTook(int seat, bool openCard) = 0;
  // The round took a discard of a seat played here: the turn passes on.
  virtual void discarded(int seat, const Card& card) = 0;
  // The round took a declaration of a seat played here (the local user's, or a computer seat's).
  virtual void declared(int seat) = 0;
  // A wrong first show of the local user puts its seat out of the round, the others playing on without it
  // (else it stops the round).
  virtual bool putsOutAWrongFirstShow() const = 0;
  // The round put the local user's seat out for its wrong first show (`melds`: what it declared).
  virtual void putOut(int seat, const std::vector<Meld>& melds) = 0;
  // The local user went away from a running round (true), or is back.
  virtual void userAway(bool away) = 0;
};

}  // namespace rummy::table
