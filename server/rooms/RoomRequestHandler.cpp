/*
 * Carries out what one user's frames ask for. A message passes the session and format checks in
 * handle, is decoded, and goes to the overload of on for its frame type, which asks the lobby for
 * a seat or a list, or calls the room the user is in. Lobby answers may arrive on another thread,
 * so they are dispatched back to the connection's thread, and reading stays paused until they are
 * handled. The state between frames is whether HELLO was accepted, the room, if there is one, and
 * the ticket of a redirect not yet given up.
 */
#include "RoomRequestHandler.h"

#include "ConnectionQuota.h"
#include "Room.h"
#include "RoomConnection.h"
#include "RoomService.h"
#include "room-protocol/RoomFrameChecks.h"
#include "room-protocol/RoomFrameCodec.h"

#include <algorithm>

namespace rummy::rooms {

using namespace roomprotocol;

namespace {

// The default also covers BAD_REQUEST, the error an Admission holds until a lobby sets another.
const char* messageOf(ErrorCode code) {
  switch (code) {
    case ErrorCode::ROOM_EXISTS:
      return "a room of that name exists";
    case ErrorCode::ROOM_NOT_FOUND:
      return "no room of that name";
    case ErrorCode::ROOM_CLOSED:
      return "the room is closed";
    case ErrorCode::ROOM_FULL:
      return "the room is full";
    case ErrorCode::NO_MATCH:
      return "no open room matches";
    case ErrorCode::TOO_MANY_ROOMS:
      return "the server holds its maximum of rooms";
    case ErrorCode::SERVICE_UNAVAILABLE:
      return "the lobby is unavailable; try again shortly";
    case ErrorCode::TOO_MANY_REDIRECTS:
      return "this address holds its maximum of seats on their way to other nodes; claim one first";
    default:
      return "refused";
  }
}

}  // namespace

RoomRequestHandler::RoomRequestHandler(RoomConnection& connection, RoomService& service)
    : mConnection(connection), mService(service) {}

// The handler is a member of its connection, so a callback that holds this pointer keeps `this`
// valid too. It needs a connection already owned by a shared_ptr, so it cannot be used while the
// connection is being constructed.
std::shared_ptr<RoomConnection> RoomRequestHandler::self() {
  return mConnection.shared_from_this();
}

// Counts as malformed whatever the close code is, a missing or repeated HELLO included. An unknown
// opcode and a wrong protocol version have counters of their own and do not come through here.
void RoomRequestHandler::refuse(std::uint16_t closeCode, std::string reason) {
  ++mService.metrics().rejectedMalformed;
  mConnection.closeNow(closeCode, std::move(reason));
}

// Failures up to and including decoding close the connection; the later checks here answer with
// ERROR and leave the session open.
void RoomRequestHandler::handle(std::span<const std::uint8_t> message) {
  if (message.empty()) return refuse(close_code::MALFORMED_FRAME, "empty frame");
  const bool hello = message[0] == static_cast<std::uint8_t>(ClientOp::HELLO);
  // Tested before the opcode itself, so an unknown opcode sent first is closed with
  // HELLO_EXPECTED, not UNKNOWN_OPCODE.
  if (!mGreeted && !hello) return refuse(close_code::HELLO_EXPECTED, "HELLO expected first");
  if (mGreeted && hello) return refuse(close_code::HELLO_EXPECTED, "HELLO sent twice");
  // Has to come before decoding, where an unknown opcode would otherwise be reported as a
  // malformed frame.
  if (!isClientOpcode(message[0])) {
    ++mService.metrics().rejectedUnknownOpcode;
    mConnection.closeNow(close_code::UNKNOWN_OPCODE, "unknown opcode");
    return;
  }
  std::string error;
  auto frame = decodeClientFrame(message, error);
  if (!frame) return refuse(close_code::MALFORMED_FRAME, "malformed frame: " + error);

  // HELLO is refused by its close codes, in its own order.
  const FrameCheck check = checkFrame(*frame);
  const auto op = static_cast<ClientOp>(message[0]);
  // HELLO is let through here because its own overload tests its strings and closes the connection
  // on bad ones.
  if (!hello && !check.textValid) {
    mConnection.sendError(op, ErrorCode::TEXT_INVALID, "a string is not valid UTF-8 or holds a NUL byte");
    return;
  }
  if (!check.listKeysUnique || !check.updateKeysUnique) {
    mConnection.sendError(op, ErrorCode::PROPERTY_KEY_REPEATED, "a property key is given twice");
    return;
  }
  // The frame is visited as non-const, so that overloads which take a plain reference can move its
  // strings and properties out.
  std::visit([this](auto& request) { on(request); }, *frame);
}

// Ends the session's claims on seats, both the one awaited on another node and the one in a room.
// A second call finds neither and does nothing. A lobby answer still on its way is dealt with in
// answered, which sees that the connection is closed.
void RoomRequestHandler::gone(LeaveCause cause) {
  giveUpRedirect();
  if (!mRoom) return;
  mRoom->leave(self(), cause, false);
  mRoom.reset();
}

// ---- checks ----------------------------------------------------------------------------------------------

bool RoomRequestHandler::checkName(const std::string& name, ClientOp op) {
  // Counts bytes, not characters. Like the other checks, it sends the ERROR itself, so a caller
  // only has to return on false.
  if (!name.empty() && name.size() <= mService.limits().maxNameBytes) return true;
  mConnection.sendError(op, ErrorCode::NAME_INVALID, "room name empty or too long");
  return false;
}

// An empty value is allowed, an empty key is not. With the default limits the largest accepted set
// is 16 times 32 + 512, or 8704 bytes of keys and values, which leaves room in a 16 KiB frame.
bool RoomRequestHandler::checkProperties(const Properties& properties, ClientOp op) {
  const auto& limits = mService.limits();
  if (properties.size() > limits.maxProperties) {
    mConnection.sendError(op, ErrorCode::TOO_MANY_PROPERTIES, "too many properties");
    return false;
  }
  for (const auto& [key, value] : properties) {
    if (key.empty() || key.size() > limits.maxPropertyKeyBytes) {
      mConnection.sendError(op, ErrorCode::PROPERTY_KEY_INVALID, "property key empty or too long");
      return false;
    }
    if (value.size() > limits.maxPropertyValueBytes) {
      mConnection.sendError(op, ErrorCode::PROPERTY_VALUE_TOO_LONG, "property value too long");
      return false;
    }
  }
  return true;
}

// Changes the options as well as testing them, so it must run before they are turned into room
// settings.
bool RoomRequestHandler::checkRoomOptions(WireRoomOptions& options, ClientOp op) {
  const auto& limits = mService.limits();
  // 0 asks for the server's limit. The cast loses nothing, as the setting's range ends at 255.
  if (options.maxUsers == 0) options.maxUsers = static_cast<std::uint8_t>(limits.maxUsersPerRoom);
  // The three lowest flag bits are known; a value such as 0x08 leaves a bit outside the mask and
  // is refused.
  if (options.maxUsers > limits.maxUsersPerRoom || (options.flags & ~0x07) != 0) {
    mConnection.sendError(op, ErrorCode::BAD_REQUEST,
                          "maxUsers over the server's limit, or unknown room flags");
    return false;
  }
  if (!checkProperties(options.properties, op)) return false;
  if (options.lobbyKeys.size() > limits.maxProperties) {
    mConnection.sendError(op, ErrorCode::TOO_MANY_PROPERTIES, "too many lobby keys");
    return false;
  }
  for (const auto& key : options.lobbyKeys) {
    if (key.empty() || key.size() > limits.maxPropertyKeyBytes) {
      mConnection.sendError(op, ErrorCode::PROPERTY_KEY_INVALID, "lobby key empty or too long");
      return false;
    }
  }
  return true;
}

// Looking at mRoom is enough: while a join is unanswered, no further frame is read that could
// start a second one.
bool RoomRequestHandler::inLobby(ClientOp op) {
  if (!mRoom) return true;
  mConnection.sendError(op, ErrorCode::ALREADY_IN_ROOM, "already in a room");
  return false;
}

bool RoomRequestHandler::inRoom(ClientOp op) {
  if (mRoom) return true;
  mConnection.sendError(op, ErrorCode::NOT_IN_ROOM, "not in a room");
  return false;
}

// ---- the session -----------------------------------------------------------------------------------------

void RoomRequestHandler::on(const HelloFrame& frame) {
  const auto& limits = mService.limits();
  // The version comes first, so a client of another version learns that rather than a complaint
  // about its fields.
  if (frame.protocolVersion != PROTOCOL_VERSION) {
    ++mService.metrics().rejectedVersion;
    mConnection.closeNow(close_code::UNSUPPORTED_VERSION,
                         "unsupported protocol version; this server speaks 1");
    return;
  }
  if (frame.nickname.size() > limits.maxNicknameBytes)
    return refuse(close_code::MALFORMED_FRAME, "nickname too long");
  if (frame.appVersion.empty() || frame.appVersion.size() > limits.maxAppVersionBytes)
    return refuse(close_code::MALFORMED_FRAME, "application version empty or too long");
  if (!isProtocolText(frame.appVersion) || !isProtocolText(frame.nickname))
    return refuse(close_code::MALFORMED_FRAME, "application version or nickname not UTF-8 without NUL");
  // Set only after the last check, so a refused HELLO leaves the session ungreeted.
  mGreeted = true;
  // The address is reduced to the key that the per-address caps count by, once for all later lobby
  // requests.
  mCaller = {frame.appVersion, server::perAddressKey(mConnection.remoteAddress())};
  mNickname = frame.nickname;
  mConnection.startKeepAlive();
  // The setting ranges keep the casts whole: keep-alive times end at 3600, the frame size at 16
  // MiB and the users at 255.
  mConnection.send(WelcomeFrame{PROTOCOL_VERSION, static_cast<std::uint16_t>(mConnection.keepAlive().count()),
                                static_cast<std::uint16_t>(std::min(limits.keepAliveMaxSeconds, 65535u)),
                                static_cast<std::uint32_t>(limits.maxFrameBytes),
                                static_cast<std::uint16_t>(limits.maxUsersPerRoom)});
}

void RoomRequestHandler::on(const PingFrame& frame) {
  mConnection.send(PongFrame{frame.token});
}

void RoomRequestHandler::on(const SetNicknameFrame& frame) {
  if (frame.nickname.size() > mService.limits().maxNicknameBytes) {
    mConnection.sendError(ClientOp::SET_NICKNAME, ErrorCode::NICKNAME_TOO_LONG, "nickname too long");
    return;
  }
  // Kept outside a room too, since the next join passes it on.
  mNickname = frame.nickname;
  if (mRoom) mRoom->setNickname(self(), mNickname);
}

void RoomRequestHandler::on(const SetKeepAliveFrame& frame) {
  const unsigned most = mService.limits().keepAliveMaxSeconds;
  if (frame.seconds < 1 || frame.seconds > most) {
    mConnection.sendError(ClientOp::SET_KEEPALIVE, ErrorCode::BAD_REQUEST,
                          "keep-alive must be 1 to " + std::to_string(most) + " seconds");
    return;
  }
  mConnection.setKeepAlive(std::chrono::seconds(frame.seconds));
  mConnection.send(KeepAliveSetFrame{frame.seconds});
}

void RoomRequestHandler::on(const ListRoomsFrame& frame) {
  // Must come before the request: a lobby may answer within the call, and its resumeReading would
  // then run ahead of the pause and leave the connection paused for good.
  mConnection.pauseReading();
  mService.lobby().list(mCaller.appVersion, frame.cursor, [self = self(), this](auto page) {
    // mutable, so that the names and properties can be moved out of the captured page.
    self->dispatch([self, this, page = std::move(page)]() mutable {
      if (!page) {
        mConnection.sendError(ClientOp::LIST_ROOMS, ErrorCode::SERVICE_UNAVAILABLE,
                              messageOf(ErrorCode::SERVICE_UNAVAILABLE));
      } else {
        RoomListFrame list;
        list.next = page->next;
        // Both user counts fit 8 bits because a room's maximum is at most 255.
        for (auto& room : page->rooms) {
          list.rooms.push_back({std::move(room.name), static_cast<std::uint8_t>(room.users),
                                static_cast<std::uint8_t>(room.maxUsers), room.flags,
                                std::move(room.lobbyProperties)});
        }
        mConnection.send(list);
      }
      // Reached with or without a page, and after the answer is queued, so answers to later frames
      // stay behind it.
      mConnection.resumeReading();
    });
  });
}

// ---- joining ---------------------------------------------------------------------------------------------

RoomSettings RoomRequestHandler::settingsOf(std::string name, WireRoomOptions options) const {
  // Filled by position, so the order here has to match the members of RoomSettings. A maxUsers of
  // 0 has already been replaced by checkRoomOptions.
  return {std::move(name), options.maxUsers, options.flags, std::move(options.properties),
          std::move(options.lobbyKeys)};
}

void RoomRequestHandler::on(CreateRoomFrame& frame) {
  const auto op = ClientOp::CREATE_ROOM;
  // The frame's own faults are answered before ALREADY_IN_ROOM, and the short circuit lets only
  // the first failure send an ERROR.
  if (!checkName(frame.name, op) || !checkRoomOptions(frame.options, op) || !inLobby(op)) return;
  auto settings = settingsOf(std::move(frame.name), std::move(frame.options));
  ask(op,
      [&](RoomLobby::Done done) { mService.lobby().create(mCaller, std::move(settings), std::move(done)); });
}

void RoomRequestHandler::on(JoinOrCreateRoomFrame& frame) {
  const auto op = ClientOp::JOIN_OR_CREATE_ROOM;
  if (!checkName(frame.name, op) || !checkRoomOptions(frame.options, op) || !inLobby(op)) return;
  auto settings = settingsOf(std::move(frame.name), std::move(frame.options));
  ask(op, [&](RoomLobby::Done done) {
    mService.lobby().joinOrCreate(mCaller, std::move(settings), std::move(done));
  });
}

void RoomRequestHandler::on(const JoinRoomFrame& frame) {
  const auto op = ClientOp::JOIN_ROOM;
  if (!checkName(frame.name, op) || !inLobby(op)) return;
  // The name belongs to a frame that is gone once handle returns, so a lobby that answers later
  // needs its own copy.
  ask(op, [&](RoomLobby::Done done) { mService.lobby().join(mCaller, frame.name, std::move(done)); });
}

void RoomRequestHandler::on(const JoinRandomRoomFrame& frame) {
  const auto op = ClientOp::JOIN_RANDOM_ROOM;
  // The filter obeys the limits of a room's properties. maxUsers stays 0 when the client sent 0,
  // which here means any size.
  if (!checkProperties(frame.filter, op) || !inLobby(op)) return;
  ask(op, [&](RoomLobby::Done done) {
    mService.lobby().joinRandom(mCaller, frame.maxUsers, frame.filter, std::move(done));
  });
}

void RoomRequestHandler::on(const ClaimSeatFrame& frame) {
  const auto op = ClientOp::CLAIM_SEAT;
  if (!inLobby(op)) return;
  ask(op, [&](RoomLobby::Done done) { mService.lobby().claim(frame.ticket, std::move(done)); });
}

// Calls `request` exactly once, before returning, which is why callers may capture their locals by
// reference.
void RoomRequestHandler::ask(ClientOp op, const std::function<void(RoomLobby::Done)>& request) {
  // A user that follows a redirect asks nothing more here: it claims on the room's node, and closes this
  // connection once that is answered.
  giveUpRedirect();
  mConnection.pauseReading();
  request([self = self(), this, op](LobbyAnswer answer) {
    // Runs right here for the node's own directory, on the shared lobby's strand otherwise.
    self->dispatch([self, this, op, answer = std::move(answer)]() mutable {
      // The room is entered before reading resumes, so an RPC sent right behind JOIN_ROOM already
      // finds it.
      answered(op, std::move(answer));
      mConnection.resumeReading();
    });
  });
}

// An answer is a redirect, a seat here or a refusal. The user may have gone in the meantime, and
// then a redirect or a seat has to be given back here, as gone may have run already.
void RoomRequestHandler::answered(ClientOp op, LobbyAnswer answer) {
  if (!answer.redirectUrl.empty()) {
    // The seat waits on the room's node for as long as this connection holds its ticket: until the next
    // request or the close, whichever comes first.
    mRedirectNode = answer.redirectNode;
    // Stored before the closed test, because giveUpRedirect withdraws only the ticket held in the
    // member.
    mRedirectTicket = answer.ticket;
    if (mConnection.closed()) return giveUpRedirect();
    mConnection.send(RedirectFrame{answer.redirectUrl, answer.ticket});
    return;
  }
  if (mConnection.closed()) {
    // The user went while the lobby answered: a seat taken for it is handed straight back.
    if (answer.admission.room) {
      // The admission reserved a seat but put no user in it. Joining first gives leave a user to
      // remove, and with that the room can release the seat. mRoom stays empty throughout.
      answer.admission.room->join(self(), mNickname, answer.admission.created);
      answer.admission.room->leave(self(), LeaveCause::DISCONNECTED, false);
    }
    return;
  }
  enterRoom(op, std::move(answer.admission));
}

// Withdrawn after a claim, it finds nothing: the seat is the claimer's by then.
void RoomRequestHandler::giveUpRedirect() {
  // An empty ticket means that no redirect is held. Clearing it below keeps the next request or
  // the close from withdrawing the same ticket again.
  if (mRedirectTicket.empty()) return;
  mService.lobby().withdraw(mRedirectNode, mRedirectTicket);
  mRedirectTicket.clear();
  mRedirectNode.clear();
}

// An admission without a room is a refusal, and the user stays in the lobby, free to ask again.
void RoomRequestHandler::enterRoom(ClientOp op, Admission admission) {
  if (!admission.room) {
    mConnection.sendError(op, admission.error, messageOf(admission.error));
    return;
  }
  mRoom = std::move(admission.room);
  mRoom->join(self(), mNickname, admission.created);
}

void RoomRequestHandler::on(const LeaveRoomFrame&) {
  if (!inRoom(ClientOp::LEAVE_ROOM)) return;
  // The cause tells a chosen leave from the DISCONNECTED one of a lost user. Dropping the room
  // afterwards puts the session back in the lobby, where it may join another.
  mRoom->leave(self(), LeaveCause::LEFT, true);
  mRoom.reset();
}

// ---- in a room -------------------------------------------------------------------------------------------

void RoomRequestHandler::on(SetUserPropsFrame& frame) {
  const auto op = ClientOp::SET_USER_PROPS;
  const auto& limits = mService.limits();
  if (frame.update.size() > limits.maxProperties) {
    mConnection.sendError(op, ErrorCode::TOO_MANY_PROPERTIES, "too many properties");
    return;
  }
  // Not checkProperties, because a change may come without a value; then only its key is tested.
  // One bad change refuses the whole update before the room sees any of it.
  for (const auto& change : frame.update) {
    if (change.key.empty() || change.key.size() > limits.maxPropertyKeyBytes) {
      mConnection.sendError(op, ErrorCode::PROPERTY_KEY_INVALID, "property key empty or too long");
      return;
    }
    if (change.value && change.value->size() > limits.maxPropertyValueBytes) {
      mConnection.sendError(op, ErrorCode::PROPERTY_VALUE_TOO_LONG, "property value too long");
      return;
    }
  }
  if (!inRoom(op)) return;
  // The room returns how long this user's next frame has to wait, which slows a sender down
  // instead of refusing its update.
  mConnection.holdReading(mRoom->setProperties(self(), std::move(frame.update)));
}

void RoomRequestHandler::on(const SetRoomStateFrame& frame) {
  // One bit outside the two flags refuses the whole request, even if the mask names OPEN or
  // VISIBLE as well.
  if ((frame.mask & ~(room_flag::OPEN | room_flag::VISIBLE)) != 0) {
    mConnection.sendError(ClientOp::SET_ROOM_STATE, ErrorCode::BAD_REQUEST,
                          "only the open and visible flags change");
    return;
  }
  if (!inRoom(ClientOp::SET_ROOM_STATE)) return;
  mRoom->setState(self(), frame.mask, frame.flags);
}

void RoomRequestHandler::on(const SetMasterFrame& frame) {
  if (!inRoom(ClientOp::SET_MASTER)) return;
  mRoom->setMaster(self(), frame.actor);
}

void RoomRequestHandler::on(const CloseUserFrame& frame) {
  if (!inRoom(ClientOp::CLOSE_USER)) return;
  mRoom->closeUser(self(), frame.actor);
}

void RoomRequestHandler::on(const TableFrame& frame) {
  if (!inRoom(ClientOp::TABLE)) return;
  // An empty string means that the request was accepted; any other text is the reason and goes to
  // the client as it is.
  if (std::string refused = mRoom->tableRequest(self(), frame.message); !refused.empty())
    mConnection.sendError(ClientOp::TABLE, ErrorCode::BAD_REQUEST, refused);
}

void RoomRequestHandler::on(RpcFrame& frame) {
  // The target byte carries the cached flag beside the target number. They are split only for the
  // checks: the room gets the frame with the byte unchanged.
  const bool cached = frame.target & RPC_CACHED_BIT;
  const std::uint8_t target = frame.target & ~RPC_CACHED_BIT;
  // ALL_VIA_SERVER is the highest target accepted. A call to the master alone cannot be cached,
  // though the same call without the flag passes.
  if (target > static_cast<std::uint8_t>(RpcTarget::ALL_VIA_SERVER) ||
      (cached && target == static_cast<std::uint8_t>(RpcTarget::MASTER))) {
    mConnection.sendError(ClientOp::RPC, ErrorCode::BAD_REQUEST, "unknown remote call target");
    return;
  }
  if (frame.name.empty() || frame.name.size() > mService.limits().maxRpcNameBytes) {
    mConnection.sendError(ClientOp::RPC, ErrorCode::RPC_NAME_INVALID, "remote call name empty or too long");
    return;
  }
  if (!inRoom(ClientOp::RPC)) return;
  // As with user properties, the wait that the room returns delays the next read, and the call
  // itself has been handed over by then.
  mConnection.holdReading(mRoom->rpc(self(), std::move(frame)));
}

}  // namespace rummy::rooms
