#pragma once
// The acknowledgements the master awaits for one move of a seat, a take or a discard: the users who owe
// one, each counted once. An acknowledgement of another seat's move, from a user who owes none, or a
// second one from the same user counts for nothing, so no user can stand in for another or pass a turn
// early by repeating itself. The next move of the same kind replaces the one awaited.
//
//   acks.open(seat, {2, 3});               // the users with room numbers 2 and 3 owe one each
//   if (acks.count(seat, sender).empty() && acks.complete()) ...  // every one is in

#include <string>
#include <vector>

namespace rummy::online {

class MoveAcknowledgements {
 public:
  void open(int seat, std::vector<int> owing);
  void close();
  // The seat whose move is awaited; 0 when none is.
  int seat() const { return mSeat; }
  // Counts `sender`'s acknowledgement of `seat`'s move: empty when it counted, else why not.
  std::string count(int seat, int sender);
  // The user left: whatever it owed will never come, and is not awaited.
  void forget(int actorNumber);
  // A move is awaited and nobody owes for it any more.
  bool complete() const { return mSeat != 0 && mOwing.empty(); }

 private:
  int mSeat = 0;
  std::vector<int> mOwing;
};

}  // namespace rummy::online
