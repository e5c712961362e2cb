/*
 * Turns the room's users into this peer's seat order: sort and number the users, append computer
 * seats, then rotate the ring so the local user leads. Numbering finishes before the rotation, so
 * `mID` does not depend on whose peer runs it; only `mSeatID` does.
 */
#include "online/Seating.h"

#include <algorithm>

#include "profile/Constants.h"

namespace rummy::online {

void getRandomPlayers(std::vector<SeatProfile>& profiles, int count, std::mt19937& random) {
  const int last = static_cast<int>(Constants::PROFILE_TO_NAME_MAP.size()) - 1;
  // Both ends are inclusive. Draws are independent, so two seats can get the same name.
  std::uniform_int_distribution<int> pick(1, last);
  for (int k = 0; k < count; ++k)
    profiles.push_back(
        {std::string(Constants::PROFILE_TO_NAME_MAP[static_cast<std::size_t>(pick(random))]), {}, {}});
}

std::vector<OnlineSeat> seatUsers(std::vector<platform::RoomUser> users, int totalPlayers,
                                  std::vector<SeatProfile>& profiles, std::mt19937& random) {
  std::sort(users.begin(), users.end(), [](const platform::RoomUser& a, const platform::RoomUser& b) {
    return a.actorNumber < b.actorNumber;
  });
  const int n = static_cast<int>(users.size());
  // More users than seats widens the table, which keeps `computers` from going negative.
  totalPlayers = std::max(totalPlayers, n);
  std::vector<OnlineSeat> byNumber;
  for (int k = 0; k < n; ++k) {
    const platform::RoomUser& user = users[static_cast<std::size_t>(k)];
    byNumber.push_back({k + 1, 0, user.actorNumber, user.isLocal, false, user.nickname, {}, {}});
  }
  const int computers = totalPlayers - n;
  // Only the shortfall is added, and to the caller's vector, so a later call with it reuses these
  // names.
  if (static_cast<int>(profiles.size()) < computers)
    getRandomPlayers(profiles, computers - static_cast<int>(profiles.size()), random);
  for (int j = 0; j < computers; ++j) {
    const SeatProfile& profile = profiles[static_cast<std::size_t>(j)];
    byNumber.push_back({n + 1 + j, 0, 0, false, true, profile.name, profile.avatarUrl, profile.facebookId});
  }

  auto local = std::find_if(byNumber.begin(), byNumber.end(), [](const OnlineSeat& s) { return s.isLocal; });
  const int localNumber = local == byNumber.end() ? 1 : local->mID;
  std::vector<OnlineSeat> seats;
  for (int k = 0; k < totalPlayers; ++k) {
    // With four seats and local number 3, the order is 3, 4, 1, 2.
    OnlineSeat seat = byNumber[static_cast<std::size_t>((localNumber - 1 + k) % totalPlayers)];
    seat.mSeatID = k + 1;
    seats.push_back(std::move(seat));
  }
  return seats;
}

}  // namespace rummy::online
