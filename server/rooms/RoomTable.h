#pragma once
// The table of a room whose creator asked the server to run it (room property "table" = "server"): the round
// (`tables::ServerTable`) with the room's users at their seats in join order and computer seats after them,
// its timer on the tables' clock, and each user sent its own seat's view as TABLE_UPDATE frames. Every call
// comes with its room's lock held; the timer's wake-up takes the lock through the room.

#include "Protocol.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tables/ServerTable.h"

namespace rummy::rooms {

class RoomTable {
 public:
  static constexpr const char* PROPERTY = "table";
  static constexpr const char* SERVER_RUN = "server";

  // Sends a user (by its actor number) a table message.
  using Send = std::function<void(std::uint32_t actor, std::vector<std::uint8_t> message)>;
  // Runs the table's due steps under the room's lock; it holds the room only weakly, since the timer may
  // outlive it.
  using Wake = std::function<void()>;

  static bool wanted(const Properties& properties);

  // `wait`: from the room's creation to the start with whoever came.
  RoomTable(unsigned seats, double wait, Send send);

  bool started() const { return mTable != nullptr; }
  // The wait for players is under way from now (the room was made); its end wakes the table.
  void waitForPlayers(Wake wake);
  // The wait ends earlier (a private table once a second user came), `wait` from the room's creation.
  void shortenWait(double wait);
  bool waitOver() const;
  // Deals, the actors at seats 1.. in their order, computer seats after them.
  void start(const std::vector<std::uint32_t>& actors);
  // A user's message for its own seat; the reason when it is not a message the table reads.
  std::string request(std::uint32_t actor, std::span<const std::uint8_t> message);
  // The user left or lost its connection: the computer plays its seat.
  void away(std::uint32_t actor);
  // The due steps, then the timer set for the next.
  void wake();

 private:
  int seatOf(std::uint32_t actor) const;
  double now() const;
  void arm();

  unsigned mSeats;
  double mWait;
  Send mSend;
  Wake mWake;
  std::vector<std::uint32_t> mActors;  // by seat - 1
  std::unique_ptr<tables::ServerTable> mTable;
  boost::asio::steady_timer mTimer;
  std::chrono::steady_clock::time_point mStart;
};

}  // namespace rummy::rooms
