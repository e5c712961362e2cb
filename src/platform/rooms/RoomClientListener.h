#pragma once
// The notices of the room client. Every one is called on the thread that polls the client's io_context (the
// game's main thread), never from inside a call the game made into the client, except: a remote call to
// all, or a master's call to the master, runs `onRpc` at once inside `sendRpc`; and `sendOutgoingNow`
// polls the io_context, so notices that are due may arrive during it.
//
// Order of a session: onConnected, onJoinedLobby, then room notices; it ends with exactly one onDisconnected
// (after onConnectFailed when the connection never came up, after onConnectionLost when it broke).

#include "platform/rooms/RoomTypes.h"

#include <cstdint>
#include <vector>

namespace rummy::platform {

class RoomClientListener {
 public:
  virtual ~RoomClientListener() = default;

  // Connection
  virtual void onConnected() {}    // the server greeted the client
  virtual void onJoinedLobby() {}  // right after onConnected: room requests may follow
  virtual void onConnectFailed(const RoomError& /*error*/) {}
  virtual void onConnectionLost(const DisconnectInfo& /*info*/) {}  // an established connection ended unasked
  virtual void onDisconnected(const DisconnectInfo& /*info*/) {}

  // Lobby and rooms
  // One page of the list; `next` asks for the following one, 0 when this page is the last.
  virtual void onRoomList(const std::vector<RoomListing>& /*rooms*/, std::uint32_t /*next*/) {}
  virtual void onCreatedRoom() {}  // before onJoinedRoom, when this client's request made the room
  virtual void onJoinedRoom() {}
  virtual void onCreateRoomFailed(const RoomError& /*error*/) {}
  virtual void onJoinRoomFailed(const RoomError& /*error*/) {}  // joinRoom and joinOrCreateRoom
  virtual void onJoinRandomFailed(const RoomError& /*error*/) {}
  virtual void onLeftRoom() {}

  // The room's users and state
  virtual void onUserJoined(const RoomUser& /*user*/) {}
  // `user` carries the properties the user had when it left.
  virtual void onUserLeft(const RoomUser& /*user*/, LeaveCause /*cause*/) {}
  virtual void onMasterChanged(int /*newMasterActor*/, int /*previousMasterActor*/) {}
  virtual void onUserPropertiesChanged(const RoomUser& /*user*/, const PropertyUpdate& /*changes*/) {}
  virtual void onUserNicknameChanged(const RoomUser& /*user*/) {}
  virtual void onRoomStateChanged(bool /*isOpen*/, bool /*isVisible*/) {}
  // A table the server runs sent this seat's view (room-protocol/TableCodec.h decodes it).
  virtual void onTableUpdate(const std::vector<std::uint8_t>& /*message*/) {}

  // Remote calls
  virtual void onRpc(const RpcCall& /*call*/) {}

  // A request other than connect, create and join was refused by the server.
  virtual void onOperationFailed(RoomOperation /*operation*/, const RoomError& /*error*/) {}
};

}  // namespace rummy::platform
