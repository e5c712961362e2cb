#pragma once
// A device's check of a server-dealt round. It keeps what its seat saw during the round; given the deck
// and salt revealed after the settlement it checks them against the commitment made at the deal, then
// plays the revealed deck through everything the seat saw: every card it saw come off the closed deck must
// be the deck's next card, every card another seat discarded or declared must be one that seat was dealt
// or drew, and every refill must give the order the rules derive from the deck.

#include <string>
#include <string_view>
#include <vector>

#include "round/SeatSight.h"
#include "rules/Card.h"

namespace rummy::fairness {

class DeckAudit {
 public:
  DeckAudit(int seats, std::string commitment) : mSeats(seats), mCommitment(std::move(commitment)) {}

  void saw(const std::vector<round::SeenEvent>& events) {
    mSeen.insert(mSeen.end(), events.begin(), events.end());
  }

  // Empty when the reveal holds; else, for the player and the log, what does not.
  std::string check(const std::vector<Card>& deck, std::string_view salt) const;

 private:
  int mSeats;
  std::string mCommitment;
  std::vector<round::SeenEvent> mSeen;
};

}  // namespace rummy::fairness
