#pragma once
// The request half of a room session: decodes each frame of one user with the shared codec, checks it
// against the protocol and the limits, and turns it into answers, room directory lookups and room
// operations. Runs on its connection's thread.

#include "Protocol.h"
#include "RoomDirectory.h"
#include "RoomLobby.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace rummy::rooms {

class RoomConnection;
class RoomService;

class RoomRequestHandler {
 public:
  RoomRequestHandler(RoomConnection& connection, RoomService& service);

  // One binary message from the user.
  void handle(std::span<const std::uint8_t> message);
  // The user is gone: it leaves its room, which tells the others `cause`.
  void gone(LeaveCause cause);
  bool greeted() const { return mGreeted; }

 private:
  void on(const roomprotocol::HelloFrame& frame);
  void on(const roomprotocol::PingFrame& frame);
  void on(const roomprotocol::SetNicknameFrame& frame);
  void on(const roomprotocol::SetKeepAliveFrame& frame);
  void on(const roomprotocol::ListRoomsFrame& frame);
  void on(roomprotocol::CreateRoomFrame& frame);
  void on(const roomprotocol::JoinRoomFrame& frame);
  void on(roomprotocol::JoinOrCreateRoomFrame& frame);
  void on(const roomprotocol::JoinRandomRoomFrame& frame);
  void on(const roomprotocol::ClaimSeatFrame& frame);
  void on(const roomprotocol::LeaveRoomFrame& frame);
  void on(roomprotocol::SetUserPropsFrame& frame);
  void on(const roomprotocol::SetRoomStateFrame& frame);
  void on(const roomprotocol::SetMasterFrame& frame);
  void on(const roomprotocol::CloseUserFrame& frame);
  void on(roomprotocol::RpcFrame& frame);
  void on(const roomprotocol::TableFrame& frame);

  void refuse(std::uint16_t closeCode, std::string reason);
  bool checkName(const std::string& name, ClientOp op);
  bool checkProperties(const Properties& properties, ClientOp op);
  bool checkRoomOptions(roomprotocol::WireRoomOptions& options, ClientOp op);
  bool inLobby(ClientOp op);
  bool inRoom(ClientOp op);
  RoomSettings settingsOf(std::string name, roomprotocol::WireRoomOptions options) const;
  // Sends a lobby request and reads nothing more of the user until its answer has been handled.
  void ask(ClientOp op, const std::function<void(RoomLobby::Done)>& request);
  void answered(ClientOp op, LobbyAnswer answer);
  // The redirect this connection holds is not followed: its seat goes back.
  void giveUpRedirect();
  void enterRoom(ClientOp op, Admission admission);
  std::shared_ptr<RoomConnection> self();

  RoomConnection& mConnection;
  RoomService& mService;
  bool mGreeted = false;
  LobbyCaller mCaller;
  std::string mNickname;
  std::shared_ptr<Room> mRoom;
  // The redirect this connection was given last, unclaimed as far as this node knows.
  std::string mRedirectNode;
  std::string mRedirectTicket;
};

}  // namespace rummy::rooms
