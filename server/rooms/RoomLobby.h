#pragma once
// Where a user's lobby requests go: the node's own RoomDirectory (LocalLobby), or the lobby that several
// nodes share (SharedRoomLobby), which may send the user to the room's home node. Answers come through a
// callback: at once from the local directory, later from the shared one, on any thread.

#include "Protocol.h"
#include "RoomDirectory.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rummy::rooms {

struct LobbyAnswer {
  Admission admission;       // a seat here, or the refusal
  std::string redirectUrl;   // not empty: the room lives on that node
  std::string ticket;        // claims the seat there
  std::string redirectNode;  // the id of that node
};

// Who asks for a seat: its application version's lobby, and its address as the per-address caps count it
// (server::perAddressKey).
struct LobbyCaller {
  std::string appVersion;
  std::string address;
};

class RoomLobby {
 public:
  using Done = std::function<void(LobbyAnswer)>;
  // Nothing when the lobby could not be read.
  using ListDone = std::function<void(std::optional<RoomPage>)>;

  virtual ~RoomLobby() = default;

  virtual void create(const LobbyCaller& caller, RoomSettings settings, Done done) = 0;
  virtual void join(const LobbyCaller& caller, const std::string& name, Done done) = 0;
  virtual void joinOrCreate(const LobbyCaller& caller, RoomSettings settings, Done done) = 0;
  virtual void joinRandom(const LobbyCaller& caller, unsigned maxUsers, const Properties& filter,
                          Done done) = 0;
  // The seat a redirect's ticket holds on this node.
  virtual void claim(const std::string& ticket, Done done) = 0;
  // A redirect's ticket that its user will not claim: its seat goes back.
  virtual void withdraw(const std::string& /*redirectNode*/, const std::string& /*ticket*/) {}
  // The page of the room list after `cursor` (0: the first page).
  virtual void list(const std::string& appVersion, std::uint32_t cursor, ListDone done) = 0;
  virtual void appendMetrics(std::string& out) const = 0;
  // The node is shutting down: nothing new is asked of the lobby.
  virtual void stop() {}
};

}  // namespace rummy::rooms
