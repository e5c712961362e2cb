#pragma once
// Who sits where at an online table, worked out alike on every peer from the room's users. Users are
// numbered by the rank of their room numbers (1..n, the same on every peer even when a user joined and left
// before the start), computer seats follow as n+1..N; each peer puts its own user in seat 1 and the others
// in ring order from its own number.

#include <random>
#include <string>
#include <vector>

#include "platform/rooms/RoomTypes.h"

namespace rummy::online {

// A profile a computer seat wears: fetched from the game server, or a fallback with a stock name.
struct SeatProfile {
  std::string name;
  std::string avatarUrl;
  std::string facebookId;
};

struct OnlineSeat {
  int mID = 0;          // the seat number every message uses
  int mSeatID = 0;      // where this peer shows it: 1 is the local user, then around the table
  int actorNumber = 0;  // the user's room number; 0 for a computer seat
  bool isLocal = false;
  bool mIsAI = false;
  std::string mName;
  std::string mAvatarUrl;
  std::string mFacebookID;
};

// Appends `count` fallback profiles: each a stock name drawn from indices 1..5 (never 0), no picture.
void getRandomPlayers(std::vector<SeatProfile>& profiles, int count, std::mt19937& random);

// The seats of a table of `totalPlayers` for `users` (any order; `isLocal` marks this peer's own),
// local seat first, then ring order. Computer seats take `profiles` in order, which gets fallback
// profiles first when it holds fewer than the computer seats need.
std::vector<OnlineSeat> seatUsers(std::vector<platform::RoomUser> users, int totalPlayers,
                                  std::vector<SeatProfile>& profiles, std::mt19937& random);

}  // namespace rummy::online
