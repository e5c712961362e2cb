/*
 * Keeps the user numbers still owing for one seat's move and crosses them off as they answer or
 * leave.
 */
#include "online/MoveAcknowledgements.h"

#include <algorithm>
#include <utility>

namespace rummy::online {

void MoveAcknowledgements::open(int seat, std::vector<int> owing) {
  mSeat = seat;
  mOwing = std::move(owing);
}

void MoveAcknowledgements::close() {
  open(0, {});
}

std::string MoveAcknowledgements::count(int seat, int sender) {
  if (mSeat == 0 || seat != mSeat) return "no move of seat " + std::to_string(seat) + " is awaited";
  auto owed = std::find(mOwing.begin(), mOwing.end(), sender);
  if (owed == mOwing.end()) return "user " + std::to_string(sender) + " owes no acknowledgement for it";
  // With the number gone, a second acknowledgement from the same user fails the search above.
  mOwing.erase(owed);
  return {};
}

void MoveAcknowledgements::forget(int actorNumber) {
  std::erase(mOwing, actorNumber);
}

}  // namespace rummy::online
