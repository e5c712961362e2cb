/*
 * Runs one room's table in two phases on a single timer: first the wait for players, then the
 * round itself. Until start() builds mTable, the time due is the end of the wait; afterwards it is
 * whatever step the table names next. Each call that may change that time ends in arm(), and the
 * timer's wake-up comes back through the callback given to waitForPlayers(). Users are known
 * outside by actor number and to the table by seat, with mActors translating both ways.
 */
#include "RoomTable.h"

#include <algorithm>

#include "TableClock.h"
#include "room-protocol/TableCodec.h"

namespace rummy::rooms {

bool RoomTable::wanted(const Properties& properties) {
  return std::any_of(properties.begin(), properties.end(),
                     [](const auto& entry) { return entry.first == PROPERTY && entry.second == SERVER_RUN; });
}

RoomTable::RoomTable(unsigned seats, double wait, Send send)
    : mSeats(seats), mWait(wait), mSend(std::move(send)), mTimer(TableClock::shared().executor()) {}

void RoomTable::waitForPlayers(Wake wake) {
  mWake = std::move(wake);
  mStart = std::chrono::steady_clock::now();
  arm();
}

// Both waits count from mStart, not from this call. With a wait of 30 shortened to 5 after 8
// seconds, the new expiry is already past and the timer fires at once.
void RoomTable::shortenWait(double wait) {
  if (started() || wait >= mWait) return;
  mWait = wait;
  arm();
}

bool RoomTable::waitOver() const {
  return !started() && now() >= mWait;
}

double RoomTable::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

// Seats count from 1 and 0 means no seat: with mActors {7, 9}, actor 9 has seat 2 and actor 4 gets
// 0.
int RoomTable::seatOf(std::uint32_t actor) const {
  const auto found = std::find(mActors.begin(), mActors.end(), actor);
  return found == mActors.end() ? 0 : static_cast<int>(found - mActors.begin()) + 1;
}

void RoomTable::start(const std::vector<std::uint32_t>& actors) {
  if (started() || actors.empty() || actors.size() > mSeats || mSeats < 2) return;
  mActors = actors;
  tables::ServerTableOptions options;
  options.seats = static_cast<int>(mSeats);
  for (std::size_t seat = 1; seat <= actors.size(); ++seat)
    options.userSeats.push_back(static_cast<int>(seat));
  options.thinkSeed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The clock restarts here, so the times given to the table count from the deal and no longer
  // from the room's creation.
  mStart = std::chrono::steady_clock::now();
  mTable = std::make_unique<tables::ServerTable>(options, tables::DealerDeck::shuffled(),
                                                 [this](int seat, const roomprotocol::TableUpdate& update) {
                                                   // Seats past mActors belong to the computer and have
                                                   // nobody to send to: with 2 users at 4 seats,
                                                   // updates for seats 3 and 4 are dropped.
                                                   if (seat < 1 || seat > static_cast<int>(mActors.size()))
                                                     return;
                                                   if (auto bytes = roomprotocol::encodeTableUpdate(update))
                                                     mSend(mActors[seat - 1], std::move(*bytes));
                                                 });
  mTable->start(now());
  arm();
}

std::string RoomTable::request(std::uint32_t actor, std::span<const std::uint8_t> message) {
  if (!started()) return "the table has not started";
  const int seat = seatOf(actor);
  if (seat == 0) return "no seat at this table";
  std::string error;
  const std::optional<roomprotocol::TableRequest> request = roomprotocol::decodeTableRequest(message, error);
  if (!request) return error;
  // The empty string returned below says only that the message was decoded and passed on; what the
  // table made of it is not reported to the caller.
  mTable->request(seat, *request, now());
  arm();
  return {};
}

// The actor stays in mActors, because a seat is a position there: erasing it would move everyone
// behind it to another seat.
void RoomTable::away(std::uint32_t actor) {
  const int seat = seatOf(actor);
  if (!started() || seat == 0) return;
  mTable->userAway(seat, now());
  arm();
}

void RoomTable::wake() {
  if (!started()) return;
  mTable->advance(now());
  arm();
}

void RoomTable::arm() {
  // Before the start the only step due is the wait's end.
  const std::optional<double> due = mTable ? mTable->nextDue() : std::optional<double>(mWait);
  if (!due) {
    mTimer.cancel();
    return;
  }
  // Setting a new expiry cancels the pending wait, whose handler then gets an error and does not
  // wake. The handler holds a copy of mWake rather than `this`, as it may run after the table is
  // gone.
  mTimer.expires_at(mStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(*due)));
  mTimer.async_wait([wake = mWake](const boost::system::error_code& error) {
    if (!error) wake();
  });
}

}  // namespace rummy::rooms
