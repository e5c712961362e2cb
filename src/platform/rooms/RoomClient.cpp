/*
 * Runs a game's session with a room server as one state machine, fed by the game's calls, the
 * transport's events and two timers. Requests check mState, go out through sendFrame and move the
 * state only once the frame is queued. Answers arrive in onTransportMessage, are decoded and go to
 * the handle overload for their type, which updates mRoom and then tells the listener through
 * notify. A session's end is reported through finishSession. Deferred work compares mSession, so
 * callbacks of an earlier connection do nothing; timers and posted work also test mLife, because a
 * listener may destroy the client.
 */
#include "platform/rooms/RoomClient.h"

#include "platform/rooms/RoomServerAddress.h"
#include "room-protocol/RoomFrameChecks.h"
#include "room-protocol/RoomFrameCodec.h"

#include <algorithm>
#include <iostream>

namespace rummy::platform {
namespace {

namespace close_code = roomprotocol::close_code;
namespace room_flag = roomprotocol::room_flag;
using roomprotocol::ClaimSeatFrame;
using roomprotocol::ClientFrame;
using roomprotocol::ClientOp;
using roomprotocol::CloseUserFrame;
using roomprotocol::CreateRoomFrame;
using roomprotocol::decodeServerFrame;
using roomprotocol::encodeFrame;
using roomprotocol::ErrorFrame;
using roomprotocol::HelloFrame;
using roomprotocol::JoinedFrame;
using roomprotocol::JoinOrCreateRoomFrame;
using roomprotocol::JoinRandomRoomFrame;
using roomprotocol::JoinRoomFrame;
using roomprotocol::KeepAliveSetFrame;
using roomprotocol::LeaveRoomFrame;
using roomprotocol::LeftFrame;
using roomprotocol::ListRoomsFrame;
using roomprotocol::MasterChangedFrame;
using roomprotocol::opcodeName;
using roomprotocol::PingFrame;
using roomprotocol::PongFrame;
using roomprotocol::RedirectFrame;
using roomprotocol::RoomListFrame;
using roomprotocol::RoomStateFrame;
using roomprotocol::RpcEventFrame;
using roomprotocol::RpcFrame;
using roomprotocol::SetKeepAliveFrame;
using roomprotocol::SetMasterFrame;
using roomprotocol::SetNicknameFrame;
using roomprotocol::SetRoomStateFrame;
using roomprotocol::SetUserPropsFrame;
using roomprotocol::UserJoinedFrame;
using roomprotocol::UserLeftFrame;
using roomprotocol::UserNicknameFrame;
using roomprotocol::UserPropsFrame;
using roomprotocol::WelcomeFrame;
using roomprotocol::WireRoomOptions;
using roomprotocol::WireUser;

constexpr std::size_t MAX_CLOSE_REASON_BYTES = 120;  // a close frame's reason fits 123 bytes
// A room's node that cannot be reached is tried this many times, a little longer apart each time, all of
// them within one connect time-out; then the join ends as a lost connection, and the redirected
// connection's close gives the seat back.
constexpr int REDIRECT_ATTEMPTS = 3;
// Multiplied by the number of failed attempts: the second attempt starts 250 ms after the first
// has failed, the third 500 ms after the second.
constexpr std::chrono::milliseconds REDIRECT_RETRY_DELAY{250};

void logLine(const char* level, const std::string& text) {
  std::cerr << "[" << level << "] room client: " << text << '\n';
}

// Numbers from 1 to TOO_MANY_REDIRECTS are cast straight across, so RoomErrorCode has to keep the
// same values in that range. Zero and higher numbers become UnknownServerError.
RoomErrorCode serverErrorCode(std::uint16_t code) {
  if (code >= 1 && code <= static_cast<std::uint16_t>(roomprotocol::ErrorCode::TOO_MANY_REDIRECTS))
    return static_cast<RoomErrorCode>(code);
  return RoomErrorCode::UnknownServerError;
}

// Refused joins and seat claims do not get here, since the ErrorFrame handler answers them itself;
// other opcodes without a case end as Other.
RoomOperation operationOf(std::uint8_t opcode) {
  switch (static_cast<ClientOp>(opcode)) {
    case ClientOp::SET_NICKNAME:
      return RoomOperation::SetNickname;
    case ClientOp::SET_KEEPALIVE:
      return RoomOperation::SetKeepAlive;
    case ClientOp::LIST_ROOMS:
      return RoomOperation::ListRooms;
    case ClientOp::LEAVE_ROOM:
      return RoomOperation::LeaveRoom;
    case ClientOp::SET_USER_PROPS:
      return RoomOperation::SetUserProperties;
    case ClientOp::SET_ROOM_STATE:
      return RoomOperation::SetRoomState;
    case ClientOp::SET_MASTER:
      return RoomOperation::SetMaster;
    case ClientOp::CLOSE_USER:
      return RoomOperation::CloseUser;
    case ClientOp::RPC:
      return RoomOperation::Rpc;
    default:
      return RoomOperation::Other;
  }
}

// Lists with a repeated key are refused before this (a protocol error), so every pair is kept.
Properties toProperties(const roomprotocol::PropertyList& list) {
  return Properties(list.begin(), list.end());
}

roomprotocol::PropertyList toPropertyList(const Properties& properties) {
  return roomprotocol::PropertyList(properties.begin(), properties.end());
}

// isLocal comes from comparing actor numbers, so the local actor must be known first: the JOINED
// handler sets it before it converts the users.
RoomUser toUser(const WireUser& wire, int localActor) {
  RoomUser user;
  user.actorNumber = static_cast<int>(wire.actor);
  user.nickname = wire.nickname;
  user.isLocal = user.actorNumber == localActor;
  user.customProperties = toProperties(wire.properties);
  return user;
}

// Sizes past the server's users-per-room limit go as asked: the server refuses them with BAD_REQUEST.
WireRoomOptions toWire(const RoomOptions& options) {
  WireRoomOptions wire;
  // The cast would turn 300 into 44; createRoom and joinOrCreateRoom refuse sizes outside 0 to 255
  // before they come here.
  wire.maxUsers = static_cast<std::uint8_t>(options.maxUsers);
  wire.flags = static_cast<std::uint8_t>(
      (options.isOpen ? room_flag::OPEN : 0) | (options.isVisible ? room_flag::VISIBLE : 0) |
      (options.cleanupCacheOnLeave ? room_flag::CLEANUP_CACHE_ON_LEAVE : 0));
  wire.properties = toPropertyList(options.customProperties);
  wire.lobbyKeys = options.lobbyProperties;
  return wire;
}

// Changes apply in list order, so a key that appears twice ends as its last entry says: "a" set to
// "1" and then listed without a value leaves no "a". Removing an absent key does nothing.
void applyUpdate(Properties& properties, const PropertyUpdate& update) {
  for (const auto& change : update) {
    if (change.value) {
      properties[change.key] = *change.value;
    } else {
      properties.erase(change.key);
    }
  }
}

// Builds the error for a connection that ended before WELCOME. The stage reached picks the code;
// the message comes from the server's close if there was one, else from the transport's error
// text.
RoomError connectErrorOf(const TransportEnd& end) {
  RoomError error;
  switch (end.stage) {
    case TransportEnd::Stage::Resolve:
      error.code = RoomErrorCode::ResolveFailed;
      break;
    case TransportEnd::Stage::Connect:
      error.code = RoomErrorCode::ConnectFailed;
      break;
    case TransportEnd::Stage::Tls:
      error.code = RoomErrorCode::TlsFailed;
      break;
    case TransportEnd::Stage::Upgrade:
      error.code = RoomErrorCode::UpgradeFailed;
      break;
    case TransportEnd::Stage::Open:
      // The connection was open but not yet welcomed: a close frame from the server counts as a
      // rejection, an end without one as a failed connection.
      error.code = end.closeReceived ? RoomErrorCode::ServerRejected : RoomErrorCode::ConnectFailed;
      break;
  }
  // The size limit overrides the code chosen by stage.
  if (end.tooLarge) {
    error.code = RoomErrorCode::ProtocolError;
    error.message = "a message over the client's size limit";
  } else if (end.closeReceived) {
    error.closeCode = end.closeCode;
    // Code 1001 with the reason "restart" reads "closed by the server with 1001: restart"; without
    // a reason the colon is left out too.
    error.message = "closed by the server with " + std::to_string(end.closeCode) +
                    (end.closeReason.empty() ? std::string() : ": " + end.closeReason);
  } else {
    error.message = end.error.empty() ? std::string("connection closed") : end.error;
  }
  return error;
}

}  // namespace

// Calls the listener and tells whether the client still exists afterwards. False means the
// listener destroyed it, so the caller must return without touching a member, and mNotifyDepth is
// not lowered for the same reason. With no listener set, nothing is called and the result is true.
template <class Call>
bool RoomClient::notify(Call&& call) {
  if (!mListener) return true;
  std::weak_ptr<LifeToken> life = mLife;
  // A counter rather than a flag, because notices nest: a listener that sends a call to All gets
  // onRpc inside the notice it is still handling. sendOutgoingNow reads the depth.
  ++mNotifyDepth;
  call(*mListener);
  if (life.expired()) return false;
  --mNotifyDepth;
  return true;
}

// Both timers come from the member mLink, since the parameter has been moved from by then. Members
// are initialised in declaration order, so mLink has to stay declared ahead of the timers.
RoomClient::RoomClient(std::unique_ptr<RoomLink> link)
    : mLink(std::move(link)), mConnectTimer(mLink->makeTimer()), mPingTimer(mLink->makeTimer()) {}

RoomClient::~RoomClient() {
  // Done first: it expires the weak tokens held by timer callbacks and posted work, so whatever
  // still runs later returns before it uses this client.
  mLife.reset();
  mConnectTimer->cancel();
  mPingTimer->cancel();
  closeRedirectedFrom();
  if (mTransport) {
    // A close on its way (disconnect) completes on its own; anything else is dropped.
    if (mState == RoomClientState::Disconnecting) {
      mTransport->detach();
    } else {
      mTransport->abort();
    }
  }
}

// ---- connection
// --------------------------------------------------------------------------------------------

bool RoomClient::isConnected() const {
  // Also true while a join or leave waits for its answer, and so throughout a redirect, where the
  // state stays Joining although the connection is being replaced.
  return mState == RoomClientState::InLobby || mState == RoomClientState::Joining ||
         mState == RoomClientState::InRoom || mState == RoomClientState::Leaving;
}

// False means that the client was not Disconnected. True says only that an attempt has begun; its
// result comes through the listener, even for an address that does not parse.
bool RoomClient::connect(const RoomConnectSettings& settings) {
  if (mState != RoomClientState::Disconnected) return false;
  ++mSession;
  mState = RoomClientState::Connecting;
  mAppVersion = settings.appVersion;
  mNickname = settings.nickname;
  // Zeroed limits matter here: sendFrame reads a maxFrameBytes of 0 as no limit, which lets HELLO
  // out before WELCOME has named one.
  mLimits = {};
  mKeepAliveConfirmed = 0;
  mUnansweredPings = 0;
  mHeardSinceLastPing = true;

  auto address = RoomServerAddress::parse(settings.url);
  if (!address) {
    // Posted so that the listener is not called from inside connect(). If disconnect() comes in
    // between, the state is Disconnecting when this runs, it does nothing, and the work posted by
    // disconnect() reports the end instead.
    mLink->post([this, life = std::weak_ptr<LifeToken>(mLife), session = mSession, url = settings.url] {
      if (life.expired() || session != mSession || mState != RoomClientState::Connecting) return;
      finishSession(RoomError{RoomErrorCode::InvalidAddress, "not a ws:// or wss:// address: " + url, 0},
                    DisconnectInfo{DisconnectCause::ConnectFailed, 0, "invalid address"}, false);
    });
    return true;
  }

  mConnectTimeout = settings.connectTimeout;
  mRedirectTicket.reset();
  openTransport(*address, mConnectTimeout);
  return true;
}

// Serves the first connection and each attempt at a redirect. The timer covers the whole way to
// WELCOME, which cancels it, and not just the opening of the socket.
void RoomClient::openTransport(const RoomServerAddress& address, std::chrono::milliseconds timeout) {
  // The handlers keep this copy and compare it with mSession, which moves on as soon as another
  // connection takes over.
  const std::uint64_t session = mSession;
  RoomTransport::Handlers handlers;
  handlers.opened = [this, session] {
    if (session == mSession) onTransportOpened();
  };
  handlers.message = [this, session](std::span<const std::uint8_t> message, bool binary) {
    if (session == mSession) onTransportMessage(message, binary);
  };
  handlers.ended = [this, session](const TransportEnd& end) {
    if (session == mSession) onTransportEnded(end);
  };
  mTransport = mLink->openTransport(address, std::move(handlers));
  mConnectTimer->start(timeout, [this, life = std::weak_ptr<LifeToken>(mLife), session] {
    if (life.expired() || session != mSession) return;
    onConnectTimeout();
  });
  // Started last: onTransportOpened sends HELLO through mTransport, and WELCOME cancels the timer,
  // so both must be in place before the first event.
  mTransport->start();
}

// The listener hears of this only through onDisconnected with ClientRequest, later and not from
// inside this call. A second call while disconnecting does nothing.
void RoomClient::disconnect() {
  switch (mState) {
    case RoomClientState::Disconnected:
    case RoomClientState::Disconnecting:
      return;
    case RoomClientState::Connecting:
      // Before WELCOME there is no queued game data to wait for, so the attempt is dropped without
      // a close.
      if (mTransport) mTransport->abort();
      break;
    default:
      // Whatever is queued (a last property change, say) goes out before the close.
      if (mTransport) {
        mTransport->close(close_code::NORMAL, "disconnect");
        mTransport->detach();
      }
      break;
  }
  // connect() stays refused until the posted work below has brought the state to Disconnected.
  mState = RoomClientState::Disconnecting;
  // Otherwise resuming would replay messages, or an end, into a session that is already closing.
  mHeld.clear();
  mConnectTimer->cancel();
  mPingTimer->cancel();
  mLink->post([this, life = std::weak_ptr<LifeToken>(mLife), session = mSession] {
    if (life.expired() || session != mSession || mState != RoomClientState::Disconnecting) return;
    finishSession(std::nullopt,
                  DisconnectInfo{DisconnectCause::ClientRequest, close_code::NORMAL, "disconnect"}, false);
  });
}

// Lets go of the lobby connection kept during a redirect. That happens when the claim has been
// answered, either way, or when the session or the client ends; without such a connection it does
// nothing.
void RoomClient::closeRedirectedFrom() {
  if (!mRedirectedFrom) return;
  mRedirectedFrom->close(close_code::NORMAL, "redirected");
  mRedirectedFrom.reset();
}

// Clears the session without telling the listener. mSession keeps its number until the next
// connect(), which is why the work posted by connect() and disconnect() tests the state as well as
// the number.
void RoomClient::resetSession() {
  mState = RoomClientState::Disconnected;
  mHeld.clear();
  mRoom.reset();
  mRedirectTicket.reset();
  closeRedirectedFrom();
  mConnectTimer->cancel();
  mPingTimer->cancel();
  if (mTransport) mTransport->detach();
  mTransport.reset();
  mKeepAliveConfirmed = 0;
}

// Sends onConnectFailed if connectError is set, else onConnectionLost if lost is true, and
// onDisconnected last in each case. The listener may destroy the client in any of these, so
// callers return straight afterwards without using a member.
void RoomClient::finishSession(const std::optional<RoomError>& connectError, const DisconnectInfo& info,
                               bool lost) {
  // Reset before the notices, so the listener finds the client Disconnected with no room and can
  // call connect() again from onDisconnected.
  resetSession();
  if (connectError) {
    logLine("warn",
            std::string("connect failed: ") + toString(connectError->code) + ": " + connectError->message);
    if (!notify([&](RoomClientListener& l) { l.onConnectFailed(*connectError); })) return;
  } else if (lost) {
    logLine("warn", std::string("connection ended: ") + toString(info.cause) +
                        (info.reason.empty() ? std::string() : ": " + info.reason));
    if (!notify([&](RoomClientListener& l) { l.onConnectionLost(info); })) return;
  }
  notify([&](RoomClientListener& l) { l.onDisconnected(info); });
}

// Books another attempt at the room's node, or returns false and leaves ending the session to the
// caller. REDIRECT sets the count to 0; the first failure makes it 1 and the second 2, both
// retried, and the third makes it 3 and returns false, so the node is tried three times in all.
bool RoomClient::retryRedirect() {
  if (!mRedirectAddress || ++mRedirectAttempts >= REDIRECT_ATTEMPTS) return false;
  // Raised before the abort, so that an end reported by the dropped transport, or its time-out,
  // cannot count as one more failure.
  const std::uint64_t session = ++mSession;
  if (mTransport) {
    mTransport->abort();
    mTransport->detach();
  }
  mTransport.reset();
  logLine("warn", "the room's node did not answer; trying again");
  mConnectTimer->start(REDIRECT_RETRY_DELAY * mRedirectAttempts,
                       [this, life = std::weak_ptr<LifeToken>(mLife), session] {
                         // resetSession drops the ticket without changing mSession, so a missing
                         // ticket marks a session that ended during the wait.
                         if (life.expired() || session != mSession || !mRedirectTicket) return;
                         // With a connect time-out of 9 s, each attempt gets 3 s.
                         openTransport(*mRedirectAddress, mConnectTimeout / REDIRECT_ATTEMPTS);
                       });
  return true;
}

// One timer serves two phases, and the ticket tells them apart. While it is held the game has long
// been connected and waits in Joining, so running out of attempts is reported as a lost
// connection, not as a failed connect.
void RoomClient::onConnectTimeout() {
  if (mRedirectTicket) {
    if (retryRedirect()) return;
    if (mTransport) mTransport->abort();
    finishSession(
        std::nullopt,
        DisconnectInfo{DisconnectCause::ConnectionLost, 0, "the room's node did not answer in time"}, true);
    return;
  }
  if (mState != RoomClientState::Connecting) return;
  if (mTransport) mTransport->abort();
  finishSession(RoomError{RoomErrorCode::Timeout, "no answer from the room server in time", 0},
                DisconnectInfo{DisconnectCause::ConnectFailed, 0, "time-out"}, false);
}

// A redirected connection introduces itself the same way, with the nickname as it is by then; the
// state is Joining in that case, not Connecting.
void RoomClient::onTransportOpened() {
  sendFrame(HelloFrame{roomprotocol::PROTOCOL_VERSION, mAppVersion, mNickname});
}

void RoomClient::onTransportEnded(const TransportEnd& end) {
  if (mSuspended) {
    // Queued behind the messages held before it, so on resuming the game gets those first and the
    // loss of the connection after them.
    mHeld.emplace_back(end);
    return;
  }
  // The ticket is given up once the claim is sent, so holding it here means that the node's
  // connection ended before its WELCOME was handled.
  if (mRedirectTicket) {
    if (retryRedirect()) return;
    finishSession(std::nullopt,
                  DisconnectInfo{DisconnectCause::ConnectionLost, end.closeCode,
                                 "the room's node cannot be reached" +
                                     (end.error.empty() ? std::string() : ": " + end.error)},
                  true);
    return;
  }
  if (mState == RoomClientState::Connecting) {
    finishSession(connectErrorOf(end),
                  DisconnectInfo{DisconnectCause::ConnectFailed, end.closeCode, end.closeReason}, false);
    return;
  }
  DisconnectInfo info;
  info.closeCode = end.closeCode;
  info.reason = end.closeReason;
  // The order of the tests matters: the size limit comes first, then an end without a close frame,
  // and the close code picks the cause only when the server really sent one.
  if (end.tooLarge) {
    info.cause = DisconnectCause::ProtocolError;
    info.reason = "a message over " + std::to_string(RoomTransport::MAX_INBOUND_MESSAGE_BYTES) + " bytes";
  } else if (!end.closeReceived) {
    info.cause = DisconnectCause::ConnectionLost;
    if (!end.error.empty()) info.reason = end.error;
  } else if (end.closeCode == close_code::GOING_AWAY) {
    info.cause = DisconnectCause::ServerShutdown;
  } else if (end.closeCode == close_code::KEEPALIVE_EXPIRED) {
    info.cause = DisconnectCause::KeepAliveExpired;
  } else if (end.closeCode == close_code::CLOSED_BY_MASTER) {
    info.cause = DisconnectCause::ClosedByMaster;
  } else {
    info.cause = DisconnectCause::ServerClosed;
  }
  finishSession(std::nullopt, info, true);
}

// Ends the session at once, without waiting for the close to finish on the detached transport. The
// listener gets the full text; only the reason in the close frame is cut. Before WELCOME this is a
// failed connect, later a lost connection.
void RoomClient::failProtocol(const std::string& why) {
  logLine("error", "the room server broke the protocol: " + why);
  if (mTransport) {
    mTransport->close(close_code::MALFORMED_FRAME, why.substr(0, MAX_CLOSE_REASON_BYTES));
    mTransport->detach();
  }
  if (mState == RoomClientState::Connecting) {
    finishSession(RoomError{RoomErrorCode::ProtocolError, why, 0},
                  DisconnectInfo{DisconnectCause::ConnectFailed, close_code::MALFORMED_FRAME, why}, false);
  } else {
    finishSession(std::nullopt,
                  DisconnectInfo{DisconnectCause::ProtocolError, close_code::MALFORMED_FRAME, why}, true);
  }
}

// True means queued, not delivered or accepted. On false nothing was queued, because there is no
// connection, a field does not fit its encoding or the frame is over the server's limit; callers
// then leave their state as it was.
bool RoomClient::sendFrame(const ClientFrame& frame) {
  if (!mTransport) return false;
  auto bytes = encodeFrame(frame);
  if (!bytes) {
    logLine("warn", "a field is too long to send");
    return false;
  }
  // A frame of exactly the limit still goes out.
  if (mLimits.maxFrameBytes != 0 && bytes->size() > mLimits.maxFrameBytes) {
    logLine("warn", "frame of " + std::to_string(bytes->size()) + " bytes is over the server's limit of " +
                        std::to_string(mLimits.maxFrameBytes));
    return false;
  }
  mTransport->send(std::move(*bytes));
  return true;
}

void RoomClient::onTransportMessage(std::span<const std::uint8_t> message, bool binary) {
  if (!binary) return failProtocol("text message");
  if (mSuspended) {
    // A span owns nothing, so the bytes are copied for the time they wait. Text messages were
    // refused above, which is why the replay in setSuspended can pass true for binary.
    mHeld.emplace_back(std::vector<std::uint8_t>(message.begin(), message.end()));
    return;
  }
  std::string error;
  auto frame = decodeServerFrame(message, error);
  if (!frame) return failProtocol(error);
  // An update is a sequence and may set a key twice; a list of properties may not hold it twice.
  if (!roomprotocol::checkFrame(*frame).listKeysUnique)
    return failProtocol(opcodeName(message[0]) + ": repeated property key");
  // Each valid frame counts as a sign of life, not just PONG, whose handler can therefore be
  // empty.
  mHeardSinceLastPing = true;
  mUnansweredPings = 0;
  std::visit([this](const auto& f) { handle(f); }, *frame);
}

// ---- keep-alive
// ------------------------------------------------------------------------------------------------

std::chrono::milliseconds RoomClient::pingInterval() const {
  // The result is a third of the keep-alive period, so three pings fit into it. Until the server
  // has confirmed a period 30 s is assumed, which gives a ping every 10 s.
  int seconds = mKeepAliveConfirmed > 0 ? mKeepAliveConfirmed : 30;
  // A shorter wish counts at once, a longer one only after the server's confirmation. With 30 s
  // confirmed, a wish of 12 pings every 4 s right away, while a wish of 60 stays at 10 s until
  // KeepAliveSetFrame raises the confirmed value.
  if (mKeepAliveWanted > 0) seconds = std::min(seconds, mKeepAliveWanted);
  return std::chrono::milliseconds(std::max(100, seconds * 1000 / 3));
}

// onPingTimer calls this again after each round, so the interval is worked out afresh every time.
void RoomClient::schedulePing() {
  mPingTimer->start(pingInterval(), [this, life = std::weak_ptr<LifeToken>(mLife), session = mSession] {
    if (life.expired() || session != mSession) return;
    onPingTimer();
  });
}

void RoomClient::onPingTimer() {
  // No new round is booked here, so the pings stop until a WELCOME starts them again.
  if (!isConnected()) return;
  // Away, the application says nothing, and the server's silence is not counted either.
  if (mSuspended) return schedulePing();
  // The count rises only in rounds where nothing was heard. With a limit of 3 and 10 s between
  // rounds, a ping at 0 s followed by silence makes it 1 at 10 s, 2 at 20 s and 3 at 30 s, where
  // the connection is dropped.
  if (!mHeardSinceLastPing && ++mUnansweredPings >= mMaxUnansweredPings) {
    if (mTransport) mTransport->abort();
    finishSession(std::nullopt,
                  DisconnectInfo{DisconnectCause::ServerSilent, 0,
                                 "no answer to " + std::to_string(mUnansweredPings) + " pings"},
                  true);
    return;
  }
  // Cleared before the ping goes out, so the next round asks only about what has arrived since.
  mHeardSinceLastPing = false;
  sendFrame(PingFrame{++mPingToken});
  schedulePing();
}

// Without a connection the wish is just stored; the WELCOME handler calls this again with it, and
// then the server's maximum applies: 300 asked for under a maximum of 120 is sent and kept as 120.
// The bound of 65535 is what the frame's 16-bit field can hold.
void RoomClient::setKeepAliveSeconds(int seconds) {
  seconds = std::max(seconds, 1);
  if (isConnected() && mLimits.maxKeepAliveSeconds > 0)
    seconds = std::min(seconds, mLimits.maxKeepAliveSeconds);
  seconds = std::min(seconds, 65535);
  mKeepAliveWanted = seconds;
  if (isConnected()) {
    sendFrame(SetKeepAliveFrame{static_cast<std::uint16_t>(seconds)});
    // Started again now, so a shorter period does not have to wait for the old interval to run
    // out.
    schedulePing();
  }
}

// While suspended, messages and the connection's end collect in mHeld. Resuming passes them, in
// order of arrival, through the same two methods that take them from the transport.
void RoomClient::setSuspended(bool suspended) {
  if (suspended == mSuspended) return;
  mSuspended = suspended;
  if (suspended) return;
  // Pings still unanswered when the client was suspended are forgiven too, so the first round
  // after resuming counts no silence.
  mHeardSinceLastPing = true;
  mUnansweredPings = 0;
  // A handler may disconnect (the held items then belong to an ended session), suspend again or destroy
  // the client.
  std::weak_ptr<LifeToken> life = mLife;
  const std::uint64_t session = mSession;
  while (!mHeld.empty() && !mSuspended) {
    // Taken out of the queue before it is handled, because the handler may clear mHeld, for
    // example by disconnecting.
    auto item = std::move(mHeld.front());
    mHeld.pop_front();
    if (auto* message = std::get_if<std::vector<std::uint8_t>>(&item))
      onTransportMessage(*message, true);
    else
      onTransportEnded(std::get<TransportEnd>(item));
    if (life.expired()) return;
    // A REDIRECT among the held messages changes mSession as well; whatever was held behind it
    // came from the connection just left.
    if (session != mSession) {
      mHeld.clear();
      return;
    }
  }
}

// With 1, the connection is dropped at the first round in which nothing was heard since the last
// ping.
void RoomClient::setMaxUnansweredPings(int count) {
  mMaxUnansweredPings = std::max(count, 1);
}

// Runs the link's event loop until the transport has nothing left to write, the client is gone or
// the limit is reached. Other handlers run meanwhile, so the caller must expect a changed state,
// or no client at all, afterwards.
void RoomClient::sendOutgoingNow(std::chrono::milliseconds limit) {
  // Inside a notice the poll would re-enter this client's own dispatch; the writes are under way anyway.
  if (mNotifyDepth > 0) return;
  std::weak_ptr<LifeToken> life = mLife;
  // An own reference, since a session that ends during the run resets mTransport while the
  // condition still asks this one whether it is idle.
  std::shared_ptr<RoomTransport> transport = mTransport;
  if (!transport) return;
  // Kept alive here: a handler run meanwhile may destroy the client.
  std::shared_ptr<RoomLink> link = mLink;
  link->runUntil([&] { return life.expired() || transport->idle(); }, limit);
}

// Without a connection the name is only stored and the result is true: the next HELLO carries it.
bool RoomClient::setNickname(std::string nickname) {
  mNickname = std::move(nickname);
  if (!isConnected()) return true;
  return sendFrame(SetNicknameFrame{mNickname});
}

// ---- lobby and rooms
// ----------------------------------------------------------------------------------------------

bool RoomClient::requestRoomList(std::uint32_t cursor) {
  if (!isConnected()) return false;
  return sendFrame(ListRoomsFrame{cursor});
}

// The size must fit the frame's 8-bit field, hence 0 to 255. True means the request is queued and
// the state is Joining; JOINED, ERROR or a REDIRECT follows as the answer.
bool RoomClient::joinRandomRoom(const Properties& expected, int maxUsers) {
  if (mState != RoomClientState::InLobby || maxUsers < 0 || maxUsers > 255) return false;
  if (!sendFrame(JoinRandomRoomFrame{static_cast<std::uint8_t>(maxUsers), toPropertyList(expected)}))
    return false;
  // Remembered because a refused seat claim after a redirect names CLAIM_SEAT and not the join it
  // came from; the ErrorFrame handler looks here to pick the right notice.
  mJoinOp = ClientOp::JOIN_RANDOM_ROOM;
  mState = RoomClientState::Joining;
  return true;
}

// If the frame cannot be queued the state stays InLobby, so the game can ask again at once.
bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  if (mState != RoomClientState::InLobby || options.maxUsers < 0 || options.maxUsers > 255) return false;
  if (!sendFrame(CreateRoomFrame{name, toWire(options)})) return false;
  mJoinOp = ClientOp::CREATE_ROOM;
  mState = RoomClientState::Joining;
  return true;
}

bool RoomClient::joinRoom(const std::string& name) {
  if (mState != RoomClientState::InLobby) return false;
  if (!sendFrame(JoinRoomFrame{name})) return false;
  mJoinOp = ClientOp::JOIN_ROOM;
  mState = RoomClientState::Joining;
  return true;
}

// A refusal reaches the game as onJoinRoomFailed, as with joinRoom, and not as onCreateRoomFailed.
bool RoomClient::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (mState != RoomClientState::InLobby || options.maxUsers < 0 || options.maxUsers > 255) return false;
  if (!sendFrame(JoinOrCreateRoomFrame{name, toWire(options)})) return false;
  mJoinOp = ClientOp::JOIN_OR_CREATE_ROOM;
  mState = RoomClientState::Joining;
  return true;
}

// mRoom is kept until the server has answered, so users() still lists the room's users while the
// state is Leaving.
bool RoomClient::leaveRoom() {
  if (mState != RoomClientState::InRoom) return false;
  if (!sendFrame(LeaveRoomFrame{})) return false;
  mState = RoomClientState::Leaving;
  return true;
}

std::vector<RoomUser> RoomClient::users() const {
  std::vector<RoomUser> result;
  if (!mRoom) return result;
  for (const auto& [actor, user] : mRoom->users) result.push_back(user);
  return result;
}

// The pointer leads into mRoom and dies with the entry, when that user leaves or the room is
// dropped, so do not keep it across events. Null means no room or no such actor.
const RoomUser* RoomClient::user(int actorNumber) const {
  if (!mRoom) return nullptr;
  auto found = mRoom->users.find(actorNumber);
  return found == mRoom->users.end() ? nullptr : &found->second;
}

const RoomUser* RoomClient::localUser() const {
  return mRoom ? user(mRoom->localActor) : nullptr;
}

// The first value says which flag changes, the second what it becomes, so visibility is left
// alone. mRoom is not touched here; it follows when a RoomStateFrame arrives.
bool RoomClient::setRoomOpen(bool isOpen) {
  if (!inRoom()) return false;
  return sendFrame(SetRoomStateFrame{room_flag::OPEN, isOpen ? room_flag::OPEN : std::uint8_t{0}});
}

bool RoomClient::setRoomVisible(bool isVisible) {
  if (!inRoom()) return false;
  return sendFrame(SetRoomStateFrame{room_flag::VISIBLE, isVisible ? room_flag::VISIBLE : std::uint8_t{0}});
}

// Numbers must be positive, because the unsigned cast would turn -1 into 4294967295. mRoom names
// the new master only after MasterChangedFrame.
bool RoomClient::setMasterClient(int actorNumber) {
  if (!inRoom() || actorNumber <= 0) return false;
  return sendFrame(SetMasterFrame{static_cast<std::uint32_t>(actorNumber)});
}

bool RoomClient::closeConnection(int actorNumber) {
  if (!inRoom() || actorNumber <= 0) return false;
  return sendFrame(CloseUserFrame{static_cast<std::uint32_t>(actorNumber)});
}

// ---- properties
// ---------------------------------------------------------------------------------------------------

bool RoomClient::setLocalProperties(const PropertyUpdate& changes) {
  // The local copy is not changed here but by the UserPropsFrame for this actor, so reading a
  // property right after setting it still gives the old value.
  if (!inRoom() || changes.empty()) return false;
  return sendFrame(SetUserPropsFrame{changes});
}

bool RoomClient::setLocalProperty(const std::string& key, const std::string& value) {
  return setLocalProperties({PropertyChange{key, value}});
}

// A change without a value removes the key, whereas an empty string would set it to empty text.
bool RoomClient::removeLocalProperty(const std::string& key) {
  return setLocalProperties({PropertyChange{key, std::nullopt}});
}

// Drops the key from this client's copy only and sends nothing; a later update from the server
// that sets the key brings it back.
void RoomClient::forgetKnownProperty(int actorNumber, const std::string& key) {
  if (!mRoom) return;
  auto found = mRoom->users.find(actorNumber);
  if (found != mRoom->users.end()) found->second.customProperties.erase(key);
}

void RoomClient::forgetKnownProperties(int actorNumber) {
  if (!mRoom) return;
  auto found = mRoom->users.find(actorNumber);
  if (found != mRoom->users.end()) found->second.customProperties.clear();
}

// ---- remote calls
// -------------------------------------------------------------------------------------------------

bool RoomClient::sendRpc(RpcTarget target, std::string_view name, std::vector<std::uint8_t> arguments,
                         bool cached) {
  if (!inRoom() || name.empty()) return false;
  // If this client is the master, the call runs here and no frame is sent; otherwise it goes out
  // like the rest. Caching is refused for this target whoever the master is.
  if (target == RpcTarget::MasterClient) {
    if (cached) return false;
    if (isMasterClient()) {
      runLocally(target, name, arguments);
      return true;
    }
  }
  const bool local = target == RpcTarget::All;
  std::vector<std::uint8_t> localCopy;
  // Copied before the frame takes the arguments by move; only a call to All needs them a second
  // time.
  if (local) localCopy = arguments;
  const auto wireTarget = static_cast<std::uint8_t>(static_cast<std::uint8_t>(target) |
                                                    (cached ? roomprotocol::RPC_CACHED_BIT : 0));
  // Queued before the local run, so calls the handler sends follow this one at the others too.
  if (!sendFrame(RpcFrame{wireTarget, std::string(name), std::move(arguments)})) return false;
  // Nothing after this uses a member, as the listener may destroy the client in onRpc. If the
  // frame could not be queued the call does not run here either.
  if (local) runLocally(target, name, localCopy);
  return true;
}

bool RoomClient::sendTableRequest(std::vector<std::uint8_t> message) {
  return inRoom() && sendFrame(roomprotocol::TableFrame{std::move(message)});
}

// Uses the same onRpc notice as calls from the server, with the local actor as the sender.
void RoomClient::runLocally(RpcTarget target, std::string_view name,
                            const std::vector<std::uint8_t>& arguments) {
  RpcCall call{localActor(), target, std::string(name), arguments};
  notify([&](RoomClientListener& l) { l.onRpc(call); });
}

// ---- frames from the server
// -----------------------------------------------------------------------------------------

void RoomClient::handle(const WelcomeFrame& frame) {
  // A second WELCOME in a session is accepted only from a redirect's new node, before the seat
  // claim has been sent.
  const bool redirected = mRedirectTicket && mState == RoomClientState::Joining;
  if (mState != RoomClientState::Connecting && !redirected) return failProtocol("WELCOME twice");
  if (frame.protocolVersion != roomprotocol::PROTOCOL_VERSION)
    return failProtocol("the server speaks protocol version " + std::to_string(frame.protocolVersion));
  mConnectTimer->cancel();
  mLimits.keepAliveSeconds = frame.keepAliveSeconds;
  mLimits.maxKeepAliveSeconds = frame.maxKeepAliveSeconds;
  mLimits.maxFrameBytes = frame.maxFrameBytes;
  mLimits.maxUsersPerRoom = frame.maxUsersPerRoom;
  mKeepAliveConfirmed = frame.keepAliveSeconds;
  if (redirected) {
    // The game is still joining: the seat is claimed on the room's node as if nothing had happened.
    if (mKeepAliveWanted > 0) setKeepAliveSeconds(mKeepAliveWanted);
    schedulePing();
    sendFrame(ClaimSeatFrame{*mRedirectTicket});
    // From here on an end of this connection is an ordinary loss in onTransportEnded and is no
    // longer retried.
    mRedirectTicket.reset();
    return;
  }
  // Set before the keep-alive wish is repeated, because setKeepAliveSeconds caps and sends it only
  // while isConnected() holds.
  mState = RoomClientState::InLobby;
  if (mKeepAliveWanted > 0) setKeepAliveSeconds(mKeepAliveWanted);
  schedulePing();
  const std::uint64_t session = mSession;
  if (!notify([](RoomClientListener& l) { l.onConnected(); })) return;
  // The listener may have disconnected inside onConnected, and then onJoinedLobby must not follow.
  if (session != mSession || !isConnected()) return;
  notify([](RoomClientListener& l) { l.onJoinedLobby(); });
}

void RoomClient::handle(const PongFrame&) {}

void RoomClient::handle(const RoomListFrame& frame) {
  if (!isConnected()) return;
  std::vector<RoomListing> rooms;
  rooms.reserve(frame.rooms.size());
  for (const auto& wire : frame.rooms) {
    rooms.push_back(RoomListing{wire.name, wire.userCount, wire.maxUsers, (wire.flags & room_flag::OPEN) != 0,
                                (wire.flags & room_flag::VISIBLE) != 0, toProperties(wire.lobbyProperties)});
  }
  notify([&](RoomClientListener& l) { l.onRoomList(rooms, frame.next); });
}

void RoomClient::handle(const ErrorFrame& frame) {
  if (!isConnected()) return;
  RoomError error{serverErrorCode(frame.code), frame.message, 0};
  const auto opcode = static_cast<ClientOp>(frame.requestOpcode);
  const bool joinAnswer = opcode == ClientOp::CREATE_ROOM || opcode == ClientOp::JOIN_ROOM ||
                          opcode == ClientOp::JOIN_OR_CREATE_ROOM || opcode == ClientOp::JOIN_RANDOM_ROOM ||
                          opcode == ClientOp::CLAIM_SEAT;
  if (joinAnswer) {
    // The server may refuse a join only while one is waiting; otherwise the two sides disagree
    // about the state, and the session ends.
    if (mState != RoomClientState::Joining) return failProtocol("join refused while not joining");
    closeRedirectedFrom();
    mState = RoomClientState::InLobby;
    // A refused claim is the refusal of the join that was redirected.
    const ClientOp join = opcode == ClientOp::CLAIM_SEAT ? mJoinOp : opcode;
    if (join == ClientOp::CREATE_ROOM) {
      notify([&](RoomClientListener& l) { l.onCreateRoomFailed(error); });
    } else if (join == ClientOp::JOIN_RANDOM_ROOM) {
      notify([&](RoomClientListener& l) { l.onJoinRandomFailed(error); });
    } else {
      notify([&](RoomClientListener& l) { l.onJoinRoomFailed(error); });
    }
    return;
  }
  if (opcode == ClientOp::LEAVE_ROOM && mState == RoomClientState::Leaving) {
    // The server holds us in no room: we are in the lobby either way.
    mRoom.reset();
    // The refusal is still reported below as a failed LeaveRoom, and no onLeftRoom follows.
    mState = RoomClientState::InLobby;
  }
  logLine("warn",
          opcodeName(frame.requestOpcode) + " refused: " + toString(error.code) + " " + error.message);
  notify([&](RoomClientListener& l) { l.onOperationFailed(operationOf(frame.requestOpcode), error); });
}

void RoomClient::handle(const KeepAliveSetFrame& frame) {
  if (!isConnected()) return;
  mKeepAliveConfirmed = frame.seconds;
  schedulePing();
}

void RoomClient::handle(const JoinedFrame& frame) {
  if (mState != RoomClientState::Joining) return failProtocol("JOINED while not joining");
  closeRedirectedFrom();
  // Filled aside and moved into mRoom only when complete, so a JOINED that lacks the joiner leaves
  // no half-built room behind.
  RoomInfo room;
  room.name = frame.name;
  room.maxUsers = frame.maxUsers;
  room.isOpen = (frame.flags & room_flag::OPEN) != 0;
  room.isVisible = (frame.flags & room_flag::VISIBLE) != 0;
  room.cleanupCacheOnLeave = (frame.flags & room_flag::CLEANUP_CACHE_ON_LEAVE) != 0;
  room.customProperties = toProperties(frame.properties);
  room.lobbyProperties = frame.lobbyKeys;
  room.masterActor = static_cast<int>(frame.masterActor);
  room.localActor = static_cast<int>(frame.selfActor);
  for (const auto& wire : frame.users)
    room.users[static_cast<int>(wire.actor)] = toUser(wire, room.localActor);
  if (!room.users.contains(room.localActor)) return failProtocol("JOINED without the joiner");
  mRoom = std::move(room);
  mState = RoomClientState::InRoom;
  const std::uint64_t session = mSession;
  if (frame.created) {
    if (!notify([](RoomClientListener& l) { l.onCreatedRoom(); })) return;
    // The listener may have left the room or disconnected inside onCreatedRoom; onJoinedRoom is
    // then skipped.
    if (session != mSession || !inRoom()) return;
  }
  notify([](RoomClientListener& l) { l.onJoinedRoom(); });
}

void RoomClient::handle(const LeftFrame&) {
  if (mState != RoomClientState::Leaving) return failProtocol("LEFT while not leaving");
  mRoom.reset();
  mState = RoomClientState::InLobby;
  notify([](RoomClientListener& l) { l.onLeftRoom(); });
}

void RoomClient::handle(const UserJoinedFrame& frame) {
  if (!inRoom()) return;
  RoomUser joined = toUser(frame.user, mRoom->localActor);
  // An actor number already in the table is overwritten. The listener gets the separate copy,
  // which stays valid even if it destroys the client and mRoom with it.
  mRoom->users[joined.actorNumber] = joined;
  notify([&](RoomClientListener& l) { l.onUserJoined(joined); });
}

void RoomClient::handle(const UserLeftFrame& frame) {
  if (!inRoom()) return;
  auto found = mRoom->users.find(static_cast<int>(frame.actor));
  // Unknown actors are ignored, and so is the local one, whose leaving is settled by LEFT or by
  // the end of the connection.
  if (found == mRoom->users.end() || found->second.isLocal) return;
  RoomUser left = std::move(found->second);
  mRoom->users.erase(found);
  // The server's last values replace the local copy, which may lack keys dropped by
  // forgetKnownProperty.
  left.customProperties = toProperties(frame.lastProperties);
  // Causes past CLOSED_BY_MASTER are unknown here and count as Disconnected; the cast for the
  // others needs both enums to use the same numbers.
  const auto cause = frame.cause <= static_cast<std::uint8_t>(roomprotocol::LeaveCause::CLOSED_BY_MASTER)
                         ? static_cast<LeaveCause>(frame.cause)
                         : LeaveCause::Disconnected;
  notify([&](RoomClientListener& l) { l.onUserLeft(left, cause); });
}

void RoomClient::handle(const MasterChangedFrame& frame) {
  if (!inRoom()) return;
  // Updated before the notice, so a listener that looks at the room already finds the new master.
  mRoom->masterActor = static_cast<int>(frame.newMaster);
  notify([&](RoomClientListener& l) {
    l.onMasterChanged(static_cast<int>(frame.newMaster), static_cast<int>(frame.previousMaster));
  });
}

void RoomClient::handle(const UserPropsFrame& frame) {
  if (!inRoom()) return;
  auto found = mRoom->users.find(static_cast<int>(frame.actor));
  if (found == mRoom->users.end()) return;
  applyUpdate(found->second.customProperties, frame.update);
  // A copy, because the listener may destroy the client, and the table entry with it, while it
  // still reads the user.
  RoomUser changed = found->second;
  notify([&](RoomClientListener& l) { l.onUserPropertiesChanged(changed, frame.update); });
}

void RoomClient::handle(const RoomStateFrame& frame) {
  if (!inRoom()) return;
  mRoom->isOpen = (frame.flags & room_flag::OPEN) != 0;
  mRoom->isVisible = (frame.flags & room_flag::VISIBLE) != 0;
  const bool open = mRoom->isOpen;
  const bool visible = mRoom->isVisible;
  notify([&](RoomClientListener& l) { l.onRoomStateChanged(open, visible); });
}

void RoomClient::handle(const UserNicknameFrame& frame) {
  if (!inRoom()) return;
  auto found = mRoom->users.find(static_cast<int>(frame.actor));
  if (found == mRoom->users.end()) return;
  found->second.nickname = frame.nickname;
  RoomUser changed = found->second;
  notify([&](RoomClientListener& l) { l.onUserNicknameChanged(changed); });
}

// The admitted room lives on another node: the lobby connection is closed and the seat claimed there with
// the ticket. The game sees only its join answered.
void RoomClient::handle(const RedirectFrame& frame) {
  // While a ticket is waiting to be claimed, a further REDIRECT breaks the protocol.
  if (mState != RoomClientState::Joining || mRedirectTicket)
    return failProtocol("REDIRECT while not joining");
  auto address = RoomServerAddress::parse(frame.url);
  if (!address) return failProtocol("REDIRECT to an address that does not parse");
  // The redirected connection holds the seat until the room's node has answered the claim: closing it
  // sooner would give the seat back.
  if (mTransport) mTransport->detach();
  mRedirectedFrom = std::move(mTransport);
  ++mSession;  // the old connection's handlers and timers no longer reach us
  // Pings rest during the move; the WELCOME from the room's node starts them again.
  mPingTimer->cancel();
  // Holding the ticket is what turns onTransportEnded and onConnectTimeout to retrying instead of
  // ending the session.
  mRedirectTicket = frame.ticket;
  mRedirectAddress = *address;
  mRedirectAttempts = 0;
  mUnansweredPings = 0;
  mHeardSinceLastPing = true;
  openTransport(*address, mConnectTimeout / REDIRECT_ATTEMPTS);
}

void RoomClient::handle(const RpcEventFrame& frame) {
  if (!inRoom()) return;
  // The cached flag shares the byte with the target and has to be cleared before the range test
  // below, or a cached call would pass for an unknown target and be reported as Others.
  const std::uint8_t target = frame.target & static_cast<std::uint8_t>(~roomprotocol::RPC_CACHED_BIT);
  RpcCall call{static_cast<int>(frame.sender),
               target <= static_cast<std::uint8_t>(roomprotocol::RpcTarget::ALL_VIA_SERVER)
                   ? static_cast<RpcTarget>(target)
                   : RpcTarget::Others,
               frame.name, frame.arguments};
  notify([&](RoomClientListener& l) { l.onRpc(call); });
}

void RoomClient::handle(const roomprotocol::TableUpdateFrame& frame) {
  if (!inRoom()) return;
  notify([&](RoomClientListener& l) { l.onTableUpdate(frame.message); });
}

}  // namespace rummy::platform
