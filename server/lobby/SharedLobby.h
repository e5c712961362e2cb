#pragma once
// The lobby and room directory that every node shares, in Redis: which rooms exist, where each one lives
// (its home node), and the seats reserved in it. The admission rules run as atomic scripts (LobbyScripts),
// so a seat is never handed out twice and a room is never removed while a join is on its way. A node
// heartbeats its own entry; every node sweeps the rooms of nodes whose entry ran out, and gives back the
// seats of its own tickets that were never claimed.
//
// Callbacks run on the Redis client's strand. "Unavailable" means Redis did not answer: the caller refuses
// the request (SERVICE_UNAVAILABLE) instead of guessing.

#include "RedisClient.h"
#include "room-protocol/RoomFrames.h"
#include "room-protocol/RoomProtocol.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rummy::lobby {

using roomprotocol::ErrorCode;
using roomprotocol::PropertyList;

struct LobbySettings {
  std::string nodeId;                       // unique per running node
  std::string publicUrl;                    // the node's own WebSocket address, given to redirected clients
  std::chrono::milliseconds nodeTtl{5000};  // a node silent this long is dead
  std::chrono::milliseconds ticketLifetime{12000};  // an unclaimed seat is given back after this
  // Unclaimed tickets that one client address may hold at once, over every node.
  unsigned maxTicketsPerAddress = 16;
};

struct SharedAdmission {
  enum class Outcome { Seated, Redirected, Refused, Unavailable };
  Outcome outcome = Outcome::Unavailable;
  bool created = false;
  ErrorCode error = ErrorCode::SERVICE_UNAVAILABLE;  // when refused
  std::string roomName;
  std::string homeNode;  // when redirected: the room's node
  std::string url;       // when redirected: the home node
  std::string ticket;    // when redirected: what claims the seat there
};

struct SharedRoomListing {
  std::string name;
  unsigned users = 0;
  unsigned maxUsers = 0;
  bool open = false;
  PropertyList lobbyProperties;
  std::uint64_t sequence = 0;  // creation number, the room list's order
};

// Rooms of the list after a cursor, oldest first.
struct SharedRoomPage {
  std::vector<SharedRoomListing> rooms;
  bool more = false;  // other rooms follow these
};

struct ClaimedSeat {
  std::string appVersion;
  std::string roomName;
};

class SharedLobby : public std::enable_shared_from_this<SharedLobby> {
 public:
  enum class Mode { Create, Join, JoinOrCreate };
  using AdmitCallback = std::function<void(SharedAdmission)>;
  // Rooms of this node that ended in the lobby because their last seat was an expired ticket.
  using EndedCallback = std::function<void(std::vector<ClaimedSeat> rooms)>;

  static std::shared_ptr<SharedLobby> create(boost::asio::io_context& context,
                                             std::shared_ptr<redis::RedisClient> redis,
                                             LobbySettings settings);

  // Heartbeats, sweeps and ticket expiry run until `stop`, which takes this node out of the lobby (the
  // others sweep its rooms) and then calls `stopped`.
  void start(EndedCallback onEnded);
  // Marks this node alive for another lifetime; the upkeep does it every third of one.
  void heartbeat();
  // Hands Redis every script before anything else on a new connection, so that no script is sent again
  // after a NOSCRIPT answer, behind commands that were meant to follow it.
  void loadScripts();
  void stop(std::function<void()> stopped = nullptr);

  struct RoomRequest {
    std::string appVersion;
    std::string name;
    unsigned maxUsers = 0;
    std::uint8_t flags = 0;
    PropertyList lobbyProperties;
    std::size_t maxRooms = 0;  // of this node
    std::string address;       // the client's, as the per-address caps count it
  };
  void admit(Mode mode, const RoomRequest& request, AdmitCallback done);
  void admitRandom(const std::string& appVersion, const std::string& address, unsigned maxUsers,
                   const PropertyList& filter, AdmitCallback done);
  // The seat claimed by `ticket` on this node, or nothing (unknown, used or expired; `unavailable` when
  // Redis did not answer).
  void claim(const std::string& ticket,
             std::function<void(std::optional<ClaimedSeat>, bool unavailable)> done);
  // A redirect's ticket, never claimed, is given up (its user was redirected again).
  void withdraw(const std::string& homeNode, const std::string& ticket);
  // A seat of one of this node's rooms is free; `ended` when it was the last (the room left the lobby).
  // Nothing when Redis did not answer.
  void release(const std::string& appVersion, const std::string& name,
               std::function<void(std::optional<bool> ended)> done);
  void setState(const std::string& appVersion, const std::string& name, bool open, bool visible);
  // Files one of this node's rooms again unless the lobby holds it (see scripts::RESTORE).
  void restore(const std::string& appVersion, const SharedRoomListing& room, bool visible);
  // At most `most` visible rooms created after `cursor` (a creation number cut to 32 bits; 0: from the
  // oldest), read in one atomic step. Nothing when Redis did not answer.
  void list(const std::string& appVersion, std::uint32_t cursor, std::size_t most,
            std::function<void(std::optional<SharedRoomPage>)> done);

  bool available() const { return mRedis->connected(); }
  const LobbySettings& settings() const { return mSettings; }
  std::uint64_t redirects() const { return mRedirects.load(); }

 private:
  SharedLobby(boost::asio::io_context& context, std::shared_ptr<redis::RedisClient> redis,
              LobbySettings settings);
  // Runs a script by its digest, sending its text only when Redis does not hold it yet.
  void run(const std::string& script, std::vector<std::string> arguments, redis::RedisClient::Callback done);
  void tick();
  SharedAdmission admissionOf(const std::optional<redis::RedisReply>& reply, const std::string& ticket);

  std::shared_ptr<redis::RedisClient> mRedis;
  const LobbySettings mSettings;
  boost::asio::steady_timer mTimer;
  EndedCallback mOnEnded;
  std::atomic<bool> mStopped{false};
  std::atomic<std::uint64_t> mRedirects{0};
};

// A random id of 128 bits, in hex: node ids and tickets.
std::string randomToken();

}  // namespace rummy::lobby
