/*
 * Runs one user's WebSocket connection from the upgrade to its end. start() accepts the upgrade
 * and begins a read loop that handles one message before it reads the next: HELLO first, then
 * remote calls and room requests. Frames with a broken layout close the connection, while
 * well-formed requests with bad values get an ERROR frame and the session goes on. Reading, timing
 * and closing belong on the socket's executor; frames can be queued from elsewhere, so mOutMutex
 * guards the outbound queue. Pending handlers hold the session alive, and terminate() lets them
 * finish.
 */
#include "RoomSession.h"

#include "Room.h"
#include "RoomService.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>

namespace rummy::rooms {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// How long the peer may take to answer a close before onTimer() drops the connection.
constexpr auto CLOSE_HANDSHAKE_TIME = std::chrono::seconds(2);

}  // namespace

RoomSession::RoomSession(boost::asio::ip::tcp::socket socket, RoomService& service, std::string remoteAddress,
                         std::uint16_t rejectCode)
    : mSocket(std::move(socket)),
      mTimer(mSocket.get_executor()),
      mService(service),
      mRemoteAddress(std::move(remoteAddress)),
      mRejectCode(rejectCode),
      mKeepAlive(service.limits().keepAliveDefaultSeconds) {
  // A longer message makes the read fail with message_too_big, so onRead() never sees its content.
  mSocket.read_message_max(service.limits().maxFrameBytes);
  mSocket.auto_fragment(false);
  mSocket.binary(true);
  mSocket.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "rummy-server"); }));
}

// The service counts the session out only here, when the last handler or other owner has let go of
// it, so the service must outlive its sessions.
RoomSession::~RoomSession() {
  mService.sessionEnded(*this);
}

// Needs the session to be owned by a shared_ptr already, which is why this work is not done in the
// constructor.
void RoomSession::start(server::HttpRequest upgrade) {
  boost::asio::dispatch(
      mSocket.get_executor(), [self = shared_from_this(), upgrade = std::move(upgrade)]() mutable {
        // Any frame or WebSocket ping counts as a sign of life.
        self->mSocket.control_callback(
            [weak = std::weak_ptr<RoomSession>(self)](websocket::frame_type, beast::string_view) {
              if (auto session = weak.lock()) session->mLastActivity = Clock::now();
            });
        // One deadline covers both the upgrade and the HELLO. It is set before the accept begins,
        // and handleHello() replaces it with the keep-alive deadline.
        self->mLastActivity = Clock::now();
        self->mTimerDeadline =
            self->mLastActivity + std::chrono::seconds(self->mService.limits().handshakeTimeoutSeconds);
        self->armTimer();
        // The completion handler shares the request, so it stays alive until the accept has
        // finished.
        auto request = std::make_shared<server::HttpRequest>(std::move(upgrade));
        self->mSocket.async_accept(*request, [self, request](beast::error_code ec) {
          if (ec) {
            self->terminate();
            return;
          }
          self->mAccepted = true;
          // Clearing mClosing lets closeOnStrand() past its own guard; with mAccepted now set it
          // sends the close that it could only note down before. This is checked ahead of
          // mRejectCode, so a close asked for meanwhile decides the code.
          if (self->mClosing) {
            // A close was asked for while the upgrade was being answered.
            self->mClosing = false;
            self->closeOnStrand(self->mPendingCloseCode, std::move(self->mPendingCloseReason));
            return;
          }
          // A session over a limit never starts reading. It was upgraded only so that the user
          // learns the reason from the close frame.
          if (self->mRejectCode != 0) {
            self->closeOnStrand(self->mRejectCode, self->mRejectCode == close_code::SERVER_FULL
                                                       ? "the server holds its maximum of connections"
                                                       : "too many connections from this address");
            return;
          }
          self->readNext();
        });
      });
}

// ---- reading ---------------------------------------------------------------------------------------------

void RoomSession::readNext() {
  // Exactly one read is pending at a time: onRead() asks for the next one only after the current
  // message has been handled, which also keeps the user's requests in order.
  mSocket.async_read(mReadBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
    self->onRead(ec, bytes);
  });
}

void RoomSession::onRead(beast::error_code ec, std::size_t bytes) {
  if (ec) {
    // An oversized frame: Beast has already sent 1009 and torn the connection down.
    if (ec == websocket::error::message_too_big) ++mService.metrics().rejectedOversize;
    // Every read error ends the session here, including the one Beast reports when the peer closes
    // normally.
    terminate();
    return;
  }
  // A close may be asked for while a read is pending, for instance by a shutdown or a full
  // outbound queue. The message is then dropped and the loop ends.
  if (mClosing) return;
  mLastActivity = Clock::now();
  auto& metrics = mService.metrics();
  metrics.messagesIn.fetch_add(1, std::memory_order_relaxed);
  metrics.bytesIn.fetch_add(bytes, std::memory_order_relaxed);
  if (!mSocket.got_binary()) {
    ++metrics.rejectedText;
    closeOnStrand(close_code::UNSUPPORTED_DATA, "frames are binary");
    return;
  }
  // The token is taken before the frame is decoded, so malformed and refused requests use up the
  // rate as well.
  if (!takeToken()) {
    ++metrics.rejectedRate;
    closeOnStrand(close_code::RATE_LIMITED, "message rate over the limit");
    return;
  }
  const auto data = mReadBuffer.cdata();
  handleFrame(std::string_view(static_cast<const char*>(data.data()), data.size()));
  // The handlers work on views into this buffer, so it may be emptied only after handleFrame() has
  // returned. Whatever must live longer has to be copied by then.
  mReadBuffer.consume(mReadBuffer.size());
  // A burst of large frames must not pin a large buffer on an idle connection.
  if (mReadBuffer.capacity() > 4096) mReadBuffer.shrink_to_fit();
  // handleFrame() may have started a close; reading on would then bring in requests that nobody
  // should handle.
  if (!mClosing) readNext();
}

// Token bucket that refills at the rate limit and holds two seconds' worth. With a limit of 10 it
// starts at 20, so 20 messages may arrive at once and the 21st is refused unless 0.1 seconds have
// passed to earn another token. A limit of 0 turns the check off.
bool RoomSession::takeToken() {
  const unsigned rate = mService.limits().rateLimit;
  if (rate == 0) return true;
  const auto now = Clock::now();
  const double burst = 2.0 * rate;
  // A default time point means no message has come yet, so the bucket starts full instead of being
  // filled from a meaningless elapsed time.
  if (mTokensAt == Clock::time_point{}) {
    mTokens = burst;
  } else {
    const double elapsed = std::chrono::duration<double>(now - mTokensAt).count();
    mTokens = std::min(burst, mTokens + elapsed * rate);
  }
  // Moved on even when the message is refused, since the elapsed time has already been turned into
  // tokens and must not count twice.
  mTokensAt = now;
  if (mTokens < 1.0) return false;
  mTokens -= 1.0;
  return true;
}

void RoomSession::handleFrame(std::string_view frame) {
  FrameReader in(frame);
  const auto op = static_cast<ClientOp>(in.u8());
  if (!in.ok()) {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, "empty frame");
    return;
  }
  // Until HELLO is accepted there is no application version to look rooms up by, so every other
  // opcode closes the connection.
  if (!mHello) {
    if (op != ClientOp::HELLO) {
      ++mService.metrics().rejectedMalformed;
      closeOnStrand(close_code::HELLO_EXPECTED, "HELLO expected first");
      return;
    }
    handleHello(in);
    return;
  }
  // The switch has no default: a byte without a case falls through to the unknown opcode close
  // below. A new room request needs a case here and another in handleRoomRequest().
  switch (op) {
    case ClientOp::HELLO:
      ++mService.metrics().rejectedMalformed;
      closeOnStrand(close_code::HELLO_EXPECTED, "HELLO sent twice");
      return;
    case ClientOp::RPC:
      handleRpc(in);
      return;
    case ClientOp::PING:
    case ClientOp::SET_NICKNAME:
    case ClientOp::SET_KEEPALIVE:
    case ClientOp::LIST_ROOMS:
    case ClientOp::CREATE_ROOM:
    case ClientOp::JOIN_ROOM:
    case ClientOp::JOIN_OR_CREATE_ROOM:
    case ClientOp::JOIN_RANDOM_ROOM:
    case ClientOp::LEAVE_ROOM:
    case ClientOp::SET_USER_PROPS:
    case ClientOp::SET_ROOM_STATE:
    case ClientOp::SET_MASTER:
    case ClientOp::CLOSE_USER:
      handleRoomRequest(op, in);
      return;
  }
  ++mService.metrics().rejectedUnknownOpcode;
  closeOnStrand(close_code::UNKNOWN_OPCODE, "unknown opcode");
}

void RoomSession::handleHello(FrameReader& in) {
  const std::uint16_t version = in.u16();
  std::string appVersion = in.str();
  std::string nickname = in.str();
  const auto& limits = mService.limits();
  // done() is checked before any field is used, because the reads above report a short frame only
  // through the reader's state.
  if (!in.done()) {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, "malformed HELLO");
    return;
  }
  if (version != PROTOCOL_VERSION) {
    ++mService.metrics().rejectedVersion;
    closeOnStrand(close_code::UNSUPPORTED_VERSION, "unsupported protocol version; this server speaks 1");
    return;
  }
  // The application version is required, as it is passed to every directory call, while an empty
  // nickname is accepted. If both fields are bad, the message names the nickname.
  if (appVersion.empty() || appVersion.size() > limits.maxAppVersionBytes ||
      nickname.size() > limits.maxNicknameBytes) {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, nickname.size() > limits.maxNicknameBytes
                                                   ? "nickname too long"
                                                   : "application version empty or too long");
    return;
  }
  mHello = true;
  mAppVersion = std::move(appVersion);
  mNickname = std::move(nickname);
  // The wait armed for the handshake is left pending. When it fires, onTimer() sees this deadline
  // and waits on if it has not been reached.
  mTimerDeadline = mLastActivity + mKeepAlive;
  FrameWriter welcome(static_cast<std::uint8_t>(ServerOp::WELCOME), 16);
  welcome.u16(PROTOCOL_VERSION)
      .u16(static_cast<std::uint16_t>(mKeepAlive.count()))
      .u16(static_cast<std::uint16_t>(std::min(limits.keepAliveMaxSeconds, 65535u)))
      .u32(static_cast<std::uint32_t>(limits.maxFrameBytes))
      .u16(static_cast<std::uint16_t>(limits.maxUsersPerRoom));
  send(welcome);
}

// Sends the error itself, so a caller that gets false only has to return. checkProperties() and
// readRoomSettings() follow the same rule.
bool RoomSession::checkName(const std::string& name, ClientOp op) {
  if (!name.empty() && name.size() <= mService.limits().maxNameBytes) return true;
  deliverError(op, ErrorCode::NAME_INVALID, "room name empty or too long");
  return false;
}

bool RoomSession::checkProperties(const Properties& properties, ClientOp op) {
  const auto& limits = mService.limits();
  if (properties.size() > limits.maxProperties) {
    deliverError(op, ErrorCode::TOO_MANY_PROPERTIES, "too many properties");
    return false;
  }
  // Stops at the first bad entry, so one request gets one error. Empty values are allowed, empty
  // keys are not.
  for (const auto& [key, value] : properties) {
    if (key.empty() || key.size() > limits.maxPropertyKeyBytes) {
      deliverError(op, ErrorCode::PROPERTY_KEY_INVALID, "property key empty or too long");
      return false;
    }
    if (value.size() > limits.maxPropertyValueBytes) {
      deliverError(op, ErrorCode::PROPERTY_VALUE_TOO_LONG, "property value too long");
      return false;
    }
  }
  return true;
}

// Reads what follows the room name; the caller must have taken the name from the frame and stored
// it in the settings first. On false the user has been answered or the connection is closing, and
// the settings may be half filled.
bool RoomSession::readRoomSettings(FrameReader& in, RoomSettings& settings, ClientOp op) {
  settings.maxUsers = in.u8();
  settings.flags = in.u8();
  settings.properties = in.props();
  settings.lobbyKeys = in.keys();
  if (!in.done()) {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, "malformed room options");
    return false;
  }
  if (!checkName(settings.name, op)) return false;
  const auto& limits = mService.limits();
  // Zero asks for the server's maximum. With a limit of 20, a request for 0 gives 20 and one for
  // 21 is refused below.
  if (settings.maxUsers == 0) settings.maxUsers = limits.maxUsersPerRoom;
  // Only the three lowest flag bits are known, so 0x07 passes and 0x08 is refused.
  if (settings.maxUsers > limits.maxUsersPerRoom || (settings.flags & ~0x07) != 0) {
    deliverError(op, ErrorCode::BAD_REQUEST, "maxUsers over the server's limit, or unknown room flags");
    return false;
  }
  if (!checkProperties(settings.properties, op)) return false;
  if (settings.lobbyKeys.size() > limits.maxProperties) {
    deliverError(op, ErrorCode::TOO_MANY_PROPERTIES, "too many lobby keys");
    return false;
  }
  for (const auto& key : settings.lobbyKeys) {
    if (key.empty() || key.size() > limits.maxPropertyKeyBytes) {
      deliverError(op, ErrorCode::PROPERTY_KEY_INVALID, "lobby key empty or too long");
      return false;
    }
  }
  return true;
}

// Each case reads all its fields, checks the layout, then the values, then whether the user is in
// a room. Nothing is changed before the last check passes, so a refused request leaves the session
// as it was.
void RoomSession::handleRoomRequest(ClientOp op, FrameReader& in) {
  const auto& limits = mService.limits();
  auto malformed = [&] {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, "malformed frame");
  };
  // mRoom alone tells whether this user is in a room; both helpers answer the user before they
  // return false.
  auto needRoom = [&] {
    if (mRoom) return true;
    deliverError(op, ErrorCode::NOT_IN_ROOM, "not in a room");
    return false;
  };
  auto needLobby = [&] {
    if (!mRoom) return true;
    deliverError(op, ErrorCode::ALREADY_IN_ROOM, "already in a room");
    return false;
  };

  switch (op) {
    case ClientOp::PING: {
      const std::uint32_t token = in.u32();
      if (!in.done()) return malformed();
      FrameWriter pong(static_cast<std::uint8_t>(ServerOp::PONG), 5);
      pong.u32(token);
      send(pong);
      return;
    }
    case ClientOp::SET_NICKNAME: {
      std::string nickname = in.str();
      if (!in.done()) return malformed();
      if (nickname.size() > limits.maxNicknameBytes) {
        deliverError(op, ErrorCode::NICKNAME_TOO_LONG, "nickname too long");
        return;
      }
      // Kept even outside a room, because enterRoom() hands it to the next room joined. It is
      // copied here since the line below moves the string away.
      mNickname = nickname;
      if (mRoom) mRoom->setNickname(shared_from_this(), std::move(nickname));
      return;
    }
    case ClientOp::SET_KEEPALIVE: {
      const std::uint16_t seconds = in.u16();
      if (!in.done()) return malformed();
      if (seconds < 1 || seconds > limits.keepAliveMaxSeconds) {
        deliverError(op, ErrorCode::BAD_REQUEST,
                     "keep-alive must be 1 to " + std::to_string(limits.keepAliveMaxSeconds) + " seconds");
        return;
      }
      mKeepAlive = std::chrono::seconds(seconds);
      // The new interval counts from the last sign of life. Re-arming is needed when it gets
      // shorter: going from 60 to 5 seconds, the old wait would otherwise notice a silent user far
      // too late.
      mTimerDeadline = mLastActivity + mKeepAlive;
      armTimer();
      FrameWriter set(static_cast<std::uint8_t>(ServerOp::KEEPALIVE_SET), 3);
      set.u16(seconds);
      send(set);
      return;
    }
    case ClientOp::LIST_ROOMS: {
      if (!in.done()) return malformed();
      const auto page = mService.directory().list(mAppVersion, 0);
      FrameWriter list(static_cast<std::uint8_t>(ServerOp::ROOM_LIST), 64);
      list.u16(static_cast<std::uint16_t>(page.rooms.size()));
      for (const auto& room : page.rooms) {
        list.str(room.name)
            .u8(static_cast<std::uint8_t>(room.users))
            .u8(static_cast<std::uint8_t>(room.maxUsers))
            .u8(room.flags)
            .props(room.lobbyProperties);
      }
      send(list);
      return;
    }
    case ClientOp::CREATE_ROOM:
    case ClientOp::JOIN_OR_CREATE_ROOM: {
      RoomSettings settings;
      settings.name = in.str();
      if (!readRoomSettings(in, settings, op) || !needLobby()) return;
      auto& directory = mService.directory();
      // The directory reports through the Admission whether the room is new. joinOrCreate() may
      // return either kind, so the opcode cannot tell.
      enterRoom(op, op == ClientOp::CREATE_ROOM ? directory.create(mAppVersion, std::move(settings))
                                                : directory.joinOrCreate(mAppVersion, std::move(settings)));
      return;
    }
    case ClientOp::JOIN_ROOM: {
      const std::string name = in.str();
      if (!in.done()) return malformed();
      if (!checkName(name, op) || !needLobby()) return;
      enterRoom(op, mService.directory().join(mAppVersion, name));
      return;
    }
    case ClientOp::JOIN_RANDOM_ROOM: {
      const unsigned maxUsers = in.u8();
      const Properties filter = in.props();
      if (!in.done()) return malformed();
      if (!checkProperties(filter, op) || !needLobby()) return;
      enterRoom(op, mService.directory().joinRandom(mAppVersion, maxUsers, filter));
      return;
    }
    case ClientOp::LEAVE_ROOM: {
      if (!in.done()) return malformed();
      if (!needRoom()) return;
      mRoom->leave(shared_from_this(), LeaveCause::LEFT, true);
      // Dropped after leaving, so that needLobby() lets the user into another room and terminate()
      // does not leave a second time.
      mRoom.reset();
      return;
    }
    case ClientOp::SET_USER_PROPS: {
      auto changes = in.propUpdate();
      if (!in.done()) return malformed();
      if (changes.size() > limits.maxProperties) {
        deliverError(op, ErrorCode::TOO_MANY_PROPERTIES, "too many properties");
        return;
      }
      // All changes are checked before the room sees one, so an update with one bad entry has no
      // effect at all.
      for (const auto& change : changes) {
        if (change.key.empty() || change.key.size() > limits.maxPropertyKeyBytes) {
          deliverError(op, ErrorCode::PROPERTY_KEY_INVALID, "property key empty or too long");
          return;
        }
        if (change.value.size() > limits.maxPropertyValueBytes) {
          deliverError(op, ErrorCode::PROPERTY_VALUE_TOO_LONG, "property value too long");
          return;
        }
      }
      if (!needRoom()) return;
      mRoom->setProperties(shared_from_this(), std::move(changes));
      return;
    }
    case ClientOp::SET_ROOM_STATE: {
      const std::uint8_t mask = in.u8();
      const std::uint8_t flags = in.u8();
      if (!in.done()) return malformed();
      if ((mask & ~(room_flag::OPEN | room_flag::VISIBLE)) != 0) {
        deliverError(op, ErrorCode::BAD_REQUEST, "only the open and visible flags change");
        return;
      }
      if (!needRoom()) return;
      mRoom->setState(shared_from_this(), mask, flags);
      return;
    }
    case ClientOp::SET_MASTER:
    case ClientOp::CLOSE_USER: {
      const std::uint32_t actor = in.u32();
      if (!in.done()) return malformed();
      if (!needRoom()) return;
      if (op == ClientOp::SET_MASTER) {
        mRoom->setMaster(shared_from_this(), actor);
      } else {
        mRoom->closeUser(shared_from_this(), actor);
      }
      return;
    }
    // handleFrame() passes on only opcodes that have a case above, so this is reached only if one
    // is added there and not here.
    default:
      return malformed();
  }
}

// Takes the outcome of a directory call: without a room the error goes to the user, with one the
// session keeps it and joins.
void RoomSession::enterRoom(ClientOp op, Admission admission) {
  if (!admission.room) {
    // Indexed by the numeric value of ErrorCode, so the order must follow that enum: entry 7 is
    // "the room is full". New codes go at their own position; a value past the end of the table
    // gives "failed".
    static constexpr const char* MESSAGES[] = {
        "",
        "bad request",
        "already in a room",
        "not in a room",
        "a room of that name exists",
        "no room of that name",
        "the room is closed",
        "the room is full",
        "no open room matches",
        "only the master may do that",
        "no such user",
        "room name empty or too long",
        "nickname too long",
        "property key empty or too long",
        "property value too long",
        "too many properties",
        "the server holds its maximum of rooms",
        "the room holds its maximum of cached calls",
        "remote call name empty or too long",
    };
    const auto code = static_cast<std::size_t>(admission.error);
    deliverError(op, admission.error, code < std::size(MESSAGES) ? MESSAGES[code] : "failed");
    return;
  }
  // From here on the session counts as being in a room, and needLobby() refuses others until mRoom
  // is reset.
  mRoom = std::move(admission.room);
  mRoom->join(shared_from_this(), mNickname, admission.created);
}

// Checks ok() and not done(), because the name and the arguments still follow the three bytes read
// here.
void RoomSession::handleRpc(FrameReader& in) {
  const std::uint8_t targetByte = in.u8();
  const std::uint16_t nameLength = in.u16();
  if (!in.ok()) {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, "malformed RPC");
    return;
  }
  const std::string_view rest = in.rest();
  // The rest holds the name and then the arguments. A name length of 10 with only 6 bytes left is
  // malformed; with 30 left, the last 20 are arguments.
  if (rest.size() < nameLength) {
    ++mService.metrics().rejectedMalformed;
    closeOnStrand(close_code::MALFORMED_FRAME, "malformed RPC");
    return;
  }
  // The target byte carries two things: one bit asks for caching, the others name the target. A
  // cached call to the master alone is refused.
  const bool cached = targetByte & RPC_CACHED_BIT;
  const std::uint8_t target = targetByte & ~RPC_CACHED_BIT;
  if (target > static_cast<std::uint8_t>(RpcTarget::ALL_VIA_SERVER) ||
      (cached && target == static_cast<std::uint8_t>(RpcTarget::MASTER))) {
    deliverError(ClientOp::RPC, ErrorCode::BAD_REQUEST, "unknown remote call target");
    return;
  }
  if (nameLength == 0 || nameLength > mService.limits().maxRpcNameBytes) {
    deliverError(ClientOp::RPC, ErrorCode::RPC_NAME_INVALID, "remote call name empty or too long");
    return;
  }
  if (!mRoom) {
    deliverError(ClientOp::RPC, ErrorCode::NOT_IN_ROOM, "not in a room");
    return;
  }
  // The event is the call itself behind a sender slot that the room fills in; the arguments are copied
  // once and never read.
  auto event = std::make_shared<std::string>();
  // Eight bytes come before the name: opcode, four for the sender, target and two for the name
  // length. The reserve covers them all, so the string is allocated once.
  event->reserve(8 + rest.size());
  event->push_back(static_cast<char>(ServerOp::RPC_EVENT));
  event->append(4, '\0');
  event->push_back(static_cast<char>(target));
  // The length is written low byte first: 300 becomes 44 and then 1.
  event->push_back(static_cast<char>(nameLength & 0xff));
  event->push_back(static_cast<char>(nameLength >> 8));
  event->append(rest);
  mRoom->rpc(shared_from_this(), std::move(event), static_cast<RpcTarget>(target), cached);
}

// ---- timers ----------------------------------------------------------------------------------------------

// One timer serves the handshake deadline, the keep-alive and the close handshake. It wakes at the
// deadline and moves it on if the user was heard from meanwhile, so a busy session never touches it.
void RoomSession::armTimer() {
  // Setting a new expiry cancels a wait still pending, whose handler then gets an error and does
  // nothing. So at most one wait leads to onTimer().
  mTimer.expires_at(mTimerDeadline);
  mTimer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec) self->onTimer();
  });
}

void RoomSession::onTimer() {
  if (mTerminated) return;
  const auto now = Clock::now();
  if (now < mTimerDeadline) {
    armTimer();  // re-armed by SET_KEEPALIVE while this wait was pending
    return;
  }
  // Must come before the HELLO check. A session closing without a HELLO would otherwise ask for a
  // second close, which closeOnStrand() ignores, and the connection would not be dropped.
  if (mClosing) {
    forceClose();
    return;
  }
  if (!mHello) {
    ++mService.metrics().rejectedHandshake;
    closeOnStrand(close_code::HANDSHAKE_TIMEOUT, "no HELLO in time");
    return;
  }
  // With a keep-alive of 10 seconds, a timer set at 0 and a message at 7, the wake-up at 10 finds
  // the deadline at 17 and sleeps on.
  const auto deadline = mLastActivity + mKeepAlive;
  if (now < deadline) {
    mTimerDeadline = deadline;
    armTimer();
    return;
  }
  ++mService.metrics().keepAliveExpired;
  // Leaving now gives the room the true cause; by the time terminate() runs, mRoom is empty and no
  // "disconnected" follows.
  if (mRoom) {
    mRoom->leave(shared_from_this(), LeaveCause::KEEPALIVE_EXPIRED, false);
    mRoom.reset();
  }
  closeOnStrand(close_code::KEEPALIVE_EXPIRED, "keep-alive expired");
}

// ---- closing ---------------------------------------------------------------------------------------------

void RoomSession::closeWith(std::uint16_t code, std::string reason) {
  // Posted, so callers on other threads may use it; the close has not happened yet when it
  // returns.
  boost::asio::post(mSocket.get_executor(),
                    [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
                      self->closeOnStrand(code, std::move(reason));
                    });
}

void RoomSession::closeOnStrand(std::uint16_t code, std::string reason) {
  // The first close wins: later ones change neither its code nor its reason.
  if (mClosing || mTerminated) return;
  mClosing = true;
  {
    std::lock_guard lock(mOutMutex);
    // From now on enqueue() drops what it is given, so no frame joins the queue behind the close.
    mOutClosed = true;
    // The frame being written stays alive in its handler; the rest is dropped.
    if (mWriting && !mOutQueue.empty()) {
      mOutQueue.erase(mOutQueue.begin() + 1, mOutQueue.end());
    } else {
      mOutQueue.clear();
    }
  }
  if (!mAccepted) {  // the upgrade finishes first and then closes
    mPendingCloseCode = code;
    mPendingCloseReason = std::move(reason);
    return;
  }
  // Replaces the keep-alive or handshake deadline; once it passes, onTimer() finds mClosing set
  // and forces the socket shut.
  mTimerDeadline = Clock::now() + CLOSE_HANDSHAKE_TIME;
  armTimer();
  // The WebSocket standard leaves 123 bytes for the reason, so the texts passed in must stay
  // short.
  websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
  // No read is pending any more (the frame loop stopped at the close), so the session ends here: when the
  // peer has answered the close, or the connection failed, or the close timer dropped it.
  mSocket.async_close(why, [self = shared_from_this()](beast::error_code) { self->terminate(); });
}

void RoomSession::forceClose() {
  // Skips the close handshake. Shutting the socket makes the pending operations fail, and their
  // handlers then reach terminate().
  boost::asio::post(mSocket.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    beast::get_lowest_layer(self->mSocket).shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(self->mSocket).close(ignored);
  });
}

// The read loop ended: leave the room (others see "disconnected" unless a cause was given before) and let
// the pending operations finish so that the last reference goes.
void RoomSession::terminate() {
  // A failed read and a finished close can both arrive here, so the second call must do nothing.
  if (mTerminated) return;
  mTerminated = true;
  if (mRoom) {
    mRoom->leave(shared_from_this(), LeaveCause::DISCONNECTED, false);
    mRoom.reset();
  }
  // The pending wait holds a reference to the session, which its cancelled handler gives up.
  mTimer.cancel();
  {
    std::lock_guard lock(mOutMutex);
    mOutClosed = true;
    if (mWriting && !mOutQueue.empty()) {
      mOutQueue.erase(mOutQueue.begin() + 1, mOutQueue.end());
    } else {
      mOutQueue.clear();
    }
  }
  boost::system::error_code ignored;
  beast::get_lowest_layer(mSocket).close(ignored);
}

// ---- writing ---------------------------------------------------------------------------------------------

void RoomSession::send(FrameWriter& frame) {
  deliver(std::make_shared<const std::string>(frame.take()));
}

void RoomSession::deliverError(ClientOp request, ErrorCode code, std::string_view message) {
  ++mService.metrics().errorsSent;
  FrameWriter error(static_cast<std::uint8_t>(ServerOp::ERROR), 8 + message.size());
  error.u8(static_cast<std::uint8_t>(request)).u16(static_cast<std::uint16_t>(code)).str(message);
  send(error);
}

void RoomSession::deliver(std::shared_ptr<const std::string> frame) {
  // Marked as counted, so the frame adds to the queued bytes until it has been written.
  std::vector<Outbound> one;
  one.push_back({std::move(frame), true});
  enqueue(std::move(one));
}

void RoomSession::deliverReplay(std::vector<std::shared_ptr<const std::string>> frames) {
  std::vector<Outbound> replay;
  replay.reserve(frames.size());
  // Replayed frames are not counted, so a long replay by itself does not make a newcomer look too
  // slow.
  for (auto& frame : frames) replay.push_back({std::move(frame), false});
  enqueue(std::move(replay));
}

// Adds frames as one block under the lock, so a replay is not mixed with frames from other
// callers. It may run on any thread and never writes itself.
void RoomSession::enqueue(std::vector<Outbound> frames) {
  bool startWriting = false;
  bool tooSlow = false;
  {
    std::lock_guard lock(mOutMutex);
    if (mOutClosed) return;
    for (auto& out : frames) {
      if (out.counted) mQueuedBytes += out.frame->size();
      mOutQueue.push_back(std::move(out));
    }
    // Reaching the limit exactly is still fine. With a limit of 1000 and 900 bytes waiting, a
    // frame of 100 passes and one of 200 closes the connection.
    if (mQueuedBytes > mService.limits().maxQueuedBytes) {
      tooSlow = true;
    } else if (!mWriting) {
      // Set under the lock, so of several callers only one starts the write chain. An empty batch
      // may start it too; writeNext() then finds nothing and clears the flag.
      mWriting = true;
      startWriting = true;
    }
  }
  if (tooSlow) {
    ++mService.metrics().droppedSlow;
    closeWith(close_code::SLOW_CONSUMER, "outbound queue over the limit");
  } else if (startWriting) {
    boost::asio::post(mSocket.get_executor(), [self = shared_from_this()] { self->writeNext(); });
  }
}

void RoomSession::writeNext() {
  std::shared_ptr<const std::string> frame;
  {
    std::lock_guard lock(mOutMutex);
    // The empty check and the clearing of mWriting share one lock. Otherwise a frame queued in
    // between would see a writer at work and never be sent.
    if (mOutQueue.empty() || mTerminated) {
      mWriting = false;
      return;
    }
    frame = mOutQueue.front().frame;
  }
  // Beast allows one write at a time, so the next starts only from this handler. The handler holds
  // the frame, whose bytes must stay valid even if the queue is cleared meanwhile.
  mSocket.async_write(boost::asio::buffer(*frame),
                      [self = shared_from_this(), frame](beast::error_code ec, std::size_t) {
                        auto& metrics = self->mService.metrics();
                        {
                          std::lock_guard lock(self->mOutMutex);
                          // The frame stays at the front while it is written and is removed only
                          // if it is still there. Its bytes are subtracted only if enqueue() added
                          // them.
                          if (!self->mOutQueue.empty() && self->mOutQueue.front().frame == frame) {
                            if (self->mOutQueue.front().counted) self->mQueuedBytes -= frame->size();
                            self->mOutQueue.pop_front();
                          }
                          // A failed write only shuts the queue; leaving the room and closing the
                          // socket are left to terminate().
                          if (ec) {
                            self->mOutQueue.clear();
                            self->mOutClosed = true;
                            self->mWriting = false;
                            return;
                          }
                        }
                        metrics.messagesOut.fetch_add(1, std::memory_order_relaxed);
                        metrics.bytesOut.fetch_add(frame->size(), std::memory_order_relaxed);
                        self->writeNext();
                      });
}

}  // namespace rummy::rooms
