#pragma once
// The three commands of the game server, built on its one address (`Constants::SERVER_URL`):
//
//   client.GET(getRandomPlayersUrl(Constants::SERVER_URL, localSeat.mID), *this, onFetchFakePlayers);
//   client.GET(getPlayerUrl(Constants::SERVER_URL, facebookId), *this, onPlayerInfoRecvd);
//   client.POST(Constants::SERVER_URL, setPlayerProfileForm(name, facebookId, avatarUrl, chips));
//
// Every value is percent-encoded, so an id or name holding "&", "=", "#" or a blank reaches the server as
// the one value it is and can never add or change a query field.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/UrlEncoding.h"

namespace rummy {

// GET: up to a handful of stored profiles for the computer seats; `seatId` is the requester's seat number.
std::string getRandomPlayersUrl(std::string_view serverUrl, int seatId);

// GET: the stored profile of one user, or an empty list when the server does not know the user.
std::string getPlayerUrl(std::string_view serverUrl, std::string_view userId);

// POST form: creates or updates the profile under `userId`; fields in the order the server documents.
platform::FormFields setPlayerProfileForm(std::string_view name, std::string_view userId,
                                          std::string_view avatarUrl, std::int64_t score);

}  // namespace rummy
