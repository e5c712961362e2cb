#pragma once
// The game's client of the realtime room service (docs/protocol.md): one WebSocket to rummy-server's
// "/rooms" on a RoomLink that the frame loop drives (natively the io_context it polls once per frame, in
// the browser the page's WebSocket). No threads; no call blocks; every answer and notice arrives through
// RoomClientListener during the frame loop's network step. Failures are notices with a clear code, never
// exceptions.
//
// Requests return whether they were accepted for sending (false: wrong state, or a frame the server would
// refuse for its size). The server answers them in the order sent.
//
// Destroying the client drops the connection without notices.

#include "platform/rooms/RoomClientListener.h"
#include "platform/rooms/RoomLink.h"
#include "platform/rooms/RoomTransport.h"
#include "platform/rooms/RoomTypes.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace rummy::platform {

struct RoomConnectSettings {
  std::string url;         // "ws://127.0.0.1:8080/rooms" or "wss://…"
  std::string appVersion;  // clients of different versions never meet
  std::string nickname;
  std::chrono::milliseconds connectTimeout{10000};  // until the server's greeting
};

class RoomClient {
 public:
  // The build's link is makeRoomLink(engine) (RoomLink.h).
  explicit RoomClient(std::unique_ptr<RoomLink> link);
  // Natively: the Beast WebSocket and Asio timers on `context`, which must outlive the client.
  explicit RoomClient(boost::asio::io_context& context);
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // The listener must stay alive while set; set nullptr before destroying it.
  void setListener(RoomClientListener* listener) { mListener = listener; }

  // ---- connection ----------------------------------------------------------------------------------
  // From Disconnected only. Ends with onConnected + onJoinedLobby, or onConnectFailed + onDisconnected.
  bool connect(const RoomConnectSettings& settings);
  // Sends what is queued, closes (the server treats it as leaving the room) and ends with onDisconnected.
  void disconnect();
  RoomClientState state() const { return mState; }
  // Greeted and not closing: in the lobby, joining, in a room or leaving one.
  bool isConnected() const;
  bool inLobby() const { return mState == RoomClientState::InLobby; }
  bool inRoom() const { return mState == RoomClientState::InRoom; }
  const RoomServerLimits& serverLimits() const { return mLimits; }

  // The background keep-alive time: how long the server keeps a silent user (the app away, no frames
  // polled) before it counts the user as gone. Clamped to 1 .. the server's maximum; sent at once when
  // connected, otherwise right after the greeting.
  void setKeepAliveSeconds(int seconds);
  // The value the server confirmed (its default until it confirmed one); 0 when not connected.
  int keepAliveSeconds() const { return mKeepAliveConfirmed; }
  // The client pings every third of the keep-alive time; after this many pings without a word from the
  // server it counts the connection as lost (DisconnectCause::ServerSilent). At least 1; default 10.
  void setMaxUnansweredPings(int count);

  // The application is away (a phone suspends it): no pings go out, so the server counts the user gone
  // once its keep-alive time has passed in silence, and whatever arrives meanwhile (the connection's end
  // included) is held. Resuming handles what was held, in order, before anything newer.
  void setSuspended(bool suspended);
  bool suspended() const { return mSuspended; }

  // Drives the queued frames onto the socket now, before returning (used when the app is about to stop
  // polling). Natively it polls the io_context, so other ready handlers run too; bounded by `limit`.
  void sendOutgoingNow(std::chrono::milliseconds limit = std::chrono::milliseconds(250));

  // The nickname others see; sent at once when connected.
  bool setNickname(std::string nickname);
  const std::string& nickname() const { return mNickname; }

  // ---- lobby and rooms -----------------------------------------------------------------------------------
  // The visible rooms of this version, oldest first, a bounded page at a time: the first page, or with a
  // page's `next` the one after it. onRoomList
  bool requestRoomList(std::uint32_t cursor = 0);
  // An open, visible, not full room whose lobby properties hold every pair of `expected` and whose maximum
  // is `maxUsers` (0: any), oldest first. onJoinedRoom or onJoinRandomFailed (NoMatch).
  bool joinRandomRoom(const Properties& expected, int maxUsers);
  bool createRoom(const std::string& name, const RoomOptions& options);  // onCreatedRoom + onJoinedRoom
  bool joinRoom(const std::string& name);                                // onJoinedRoom or onJoinRoomFailed
  bool joinOrCreateRoom(const std::string& name, const RoomOptions& options);
  bool leaveRoom();  // onLeftRoom; room notices stop at once

  // The current room, while in one.
  const RoomInfo* room() const { return mRoom ? &*mRoom : nullptr; }
  // The room's users by actor number (the room's order); empty outside a room.
  std::vector<RoomUser> users() const;
  const RoomUser* user(int actorNumber) const;
  const RoomUser* localUser() const;
  int localActor() const { return mRoom ? mRoom->localActor : 0; }
  int masterActor() const { return mRoom ? mRoom->masterActor : 0; }
  bool isMasterClient() const { return mRoom && mRoom->localActor == mRoom->masterActor; }
  bool isMaster(int actorNumber) const { return mRoom && mRoom->masterActor == actorNumber; }
  int userCount() const { return mRoom ? static_cast<int>(mRoom->users.size()) : 0; }

  // Master only (the server refuses others with NotMaster through onOperationFailed).
  bool setRoomOpen(bool isOpen);
  bool setRoomVisible(bool isVisible);
  bool setMasterClient(int actorNumber);
  bool closeConnection(int actorNumber);

  // ---- the local user's shared properties
  // ------------------------------------------------------------------ Sent to the room; the local copy
  // changes when the server's echo arrives, in the room's order, and onUserPropertiesChanged reports it like
  // any other user's change.
  bool setLocalProperties(const PropertyUpdate& changes);
  bool setLocalProperty(const std::string& key, const std::string& value);
  bool removeLocalProperty(const std::string& key);
  // Forget what this client knows of a user's properties, without telling anybody.
  void forgetKnownProperty(int actorNumber, const std::string& key);
  void forgetKnownProperties(int actorNumber);

  // ---- remote calls
  // ---------------------------------------------------------------------------------------- `cached` keeps
  // the call in the room for later joiners (not with MasterClient).
  bool sendRpc(RpcTarget target, std::string_view name, std::vector<std::uint8_t> arguments = {},
               bool cached = false);
  // A move for this client's seat at a table the server runs (room-protocol/TableCodec.h encodes it).
  bool sendTableRequest(std::vector<std::uint8_t> message);

 private:
  struct LifeToken {};

  // Encodes and queues a frame; false when it does not encode or is over the server's frame limit.
  bool sendFrame(const roomprotocol::ClientFrame& frame);
  // A new transport for the current session, greeted within `timeout`; the old one's handlers no longer
  // reach this client.
  void openTransport(const RoomServerAddress& address, std::chrono::milliseconds timeout);
  // The room's node was not reached before its greeting: true when another attempt is on its way.
  bool retryRedirect();
  void onTransportOpened();
  void onTransportMessage(std::span<const std::uint8_t> message, bool binary);
  void onTransportEnded(const TransportEnd& end);
  void onConnectTimeout();
  void schedulePing();
  void onPingTimer();
  // The server broke the protocol: close with 4000 and end the session.
  void failProtocol(const std::string& why);
  // Ends the session as the game sees it and delivers its last notices.
  void finishSession(const std::optional<RoomError>& connectError, const DisconnectInfo& info, bool lost);
  void resetSession();
  // The claim was answered, or the redirect given up: the connection that was redirected closes.
  void closeRedirectedFrom();
  void runLocally(RpcTarget target, std::string_view name, const std::vector<std::uint8_t>& arguments);
  std::chrono::milliseconds pingInterval() const;

  void handle(const roomprotocol::WelcomeFrame& frame);
  void handle(const roomprotocol::PongFrame& frame);
  void handle(const roomprotocol::RoomListFrame& frame);
  void handle(const roomprotocol::ErrorFrame& frame);
  void handle(const roomprotocol::KeepAliveSetFrame& frame);
  void handle(const roomprotocol::JoinedFrame& frame);
  void handle(const roomprotocol::LeftFrame& frame);
  void handle(const roomprotocol::UserJoinedFrame& frame);
  void handle(const roomprotocol::UserLeftFrame& frame);
  void handle(const roomprotocol::MasterChangedFrame& frame);
  void handle(const roomprotocol::UserPropsFrame& frame);
  void handle(const roomprotocol::RoomStateFrame& frame);
  void handle(const roomprotocol::UserNicknameFrame& frame);
  void handle(const roomprotocol::RedirectFrame& frame);
  void handle(const roomprotocol::RpcEventFrame& frame);
  void handle(const roomprotocol::TableUpdateFrame& frame);

  // Calls the listener; false when the client was destroyed meanwhile (then touch nothing).
  template <class Call>
  bool notify(Call&& call);

  std::shared_ptr<RoomLink> mLink;  // shared: a notice may destroy the client while it drives the link
  RoomClientListener* mListener = nullptr;
  std::shared_ptr<LifeToken> mLife = std::make_shared<LifeToken>();
  RoomClientState mState = RoomClientState::Disconnected;
  std::shared_ptr<RoomTransport> mTransport;
  std::uint64_t mSession = 0;  // counts connections, so a stale timer or post does nothing
  std::unique_ptr<RoomTimer> mConnectTimer;
  std::unique_ptr<RoomTimer> mPingTimer;

  std::string mAppVersion;
  std::string mNickname;
  RoomServerLimits mLimits;
  int mKeepAliveWanted = 0;  // 0: the server's default
  int mKeepAliveConfirmed = 0;
  int mMaxUnansweredPings = 10;
  int mUnansweredPings = 0;
  bool mHeardSinceLastPing = false;
  std::uint32_t mPingToken = 0;
  int mNotifyDepth = 0;
  bool mSuspended = false;
  // What arrived while suspended: a message, or the transport's end.
  std::deque<std::variant<std::vector<std::uint8_t>, TransportEnd>> mHeld;

  std::optional<RoomInfo> mRoom;
  // The join on its way, whose refusal names it; and the ticket of a redirect being followed, sent as
  // CLAIM_SEAT once the room's home node has greeted us.
  roomprotocol::ClientOp mJoinOp = roomprotocol::ClientOp::JOIN_ROOM;
  std::optional<std::string> mRedirectTicket;
  std::optional<RoomServerAddress> mRedirectAddress;
  std::shared_ptr<RoomTransport> mRedirectedFrom;
  int mRedirectAttempts = 0;
  std::chrono::milliseconds mConnectTimeout{10000};
};

}  // namespace rummy::platform
