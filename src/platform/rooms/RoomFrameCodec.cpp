#include "platform/rooms/RoomFrameCodec.h"

#include "platform/rooms/ByteReader.h"
#include "platform/rooms/ByteWriter.h"

#include <cstdio>

namespace rummy::platform {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::uint8_t op(RoomOpcode code) {
  return static_cast<std::uint8_t>(code);
}

// ---- field encoders --------------------------------------------------------------------------------------

void writeProps(ByteWriter& out, const Properties& props) {
  out.count16(props.size());
  for (const auto& [key, value] : props) {
    out.str16(key);
    out.str16(value);
  }
}

void writeUpdate(ByteWriter& out, const PropertyUpdate& update) {
  out.count16(update.size());
  for (const auto& change : update) {
    out.u8(change.value ? 1 : 0);
    out.str16(change.key);
    if (change.value) out.str16(*change.value);
  }
}

void writeKeys(ByteWriter& out, const std::vector<std::string>& keys) {
  out.count16(keys.size());
  for (const auto& key : keys) out.str16(key);
}

void writeUser(ByteWriter& out, const WireUser& user) {
  out.u32(user.actor);
  out.str16(user.nickname);
  writeProps(out, user.properties);
}

void writeOptions(ByteWriter& out, const WireRoomOptions& options) {
  out.u8(options.maxUsers);
  out.u8(options.flags);
  writeProps(out, options.properties);
  writeKeys(out, options.lobbyKeys);
}

// ---- field decoders
// ----------------------------------------------------------------------------------------

// Decoders note the first structural fault in `fault`; a short read is seen through the reader itself.
struct FieldReader {
  ByteReader in;
  std::string fault;

  Properties props() {
    Properties result;
    std::uint16_t count = in.u16();
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
      std::string key = in.str16();
      std::string value = in.str16();
      if (!in.ok()) break;
      if (!result.emplace(std::move(key), std::move(value)).second) bad("repeated property key");
    }
    return result;
  }

  PropertyUpdate update() {
    PropertyUpdate result;
    std::uint16_t count = in.u16();
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
      std::uint8_t kind = in.u8();
      PropertyChange change;
      change.key = in.str16();
      if (kind == 1) {
        change.value = in.str16();
      } else if (kind != 0) {
        bad("unknown property change kind " + std::to_string(kind));
        break;
      }
      if (in.ok()) result.push_back(std::move(change));
    }
    return result;
  }

  std::vector<std::string> keys() {
    std::vector<std::string> result;
    std::uint16_t count = in.u16();
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
      std::string key = in.str16();
      if (in.ok()) result.push_back(std::move(key));
    }
    return result;
  }

  WireUser user() {
    WireUser result;
    result.actor = in.u32();
    result.nickname = in.str16();
    result.properties = props();
    return result;
  }

  WireRoomOptions options() {
    WireRoomOptions result;
    result.maxUsers = in.u8();
    result.flags = in.u8();
    result.properties = props();
    result.lobbyKeys = keys();
    return result;
  }

  std::vector<std::uint8_t> rest() {
    auto bytes = in.rest();
    return {bytes.begin(), bytes.end()};
  }

  void bad(std::string why) {
    if (fault.empty()) fault = std::move(why);
    in.fail();
  }
};

// Checks that the reader consumed the frame exactly; sets `error` otherwise.
template <class Frame>
std::optional<Frame> finish(FieldReader& fields, std::uint8_t opcode, Frame frame, std::string& error) {
  if (!fields.fault.empty()) {
    error = opcodeName(opcode) + ": " + fields.fault;
    return std::nullopt;
  }
  if (!fields.in.ok()) {
    error = opcodeName(opcode) + ": truncated frame";
    return std::nullopt;
  }
  if (!fields.in.atEnd()) {
    error = opcodeName(opcode) + ": " + std::to_string(fields.in.remaining()) + " trailing bytes";
    return std::nullopt;
  }
  return frame;
}

}  // namespace

std::string opcodeName(std::uint8_t opcode) {
  switch (static_cast<RoomOpcode>(opcode)) {
    case RoomOpcode::Hello:
      return "HELLO";
    case RoomOpcode::Ping:
      return "PING";
    case RoomOpcode::SetNickname:
      return "SET_NICKNAME";
    case RoomOpcode::SetKeepAlive:
      return "SET_KEEPALIVE";
    case RoomOpcode::ListRooms:
      return "LIST_ROOMS";
    case RoomOpcode::CreateRoom:
      return "CREATE_ROOM";
    case RoomOpcode::JoinRoom:
      return "JOIN_ROOM";
    case RoomOpcode::JoinOrCreateRoom:
      return "JOIN_OR_CREATE_ROOM";
    case RoomOpcode::JoinRandomRoom:
      return "JOIN_RANDOM_ROOM";
    case RoomOpcode::LeaveRoom:
      return "LEAVE_ROOM";
    case RoomOpcode::SetUserProps:
      return "SET_USER_PROPS";
    case RoomOpcode::SetRoomState:
      return "SET_ROOM_STATE";
    case RoomOpcode::SetMaster:
      return "SET_MASTER";
    case RoomOpcode::CloseUser:
      return "CLOSE_USER";
    case RoomOpcode::Rpc:
      return "RPC";
    case RoomOpcode::Welcome:
      return "WELCOME";
    case RoomOpcode::Pong:
      return "PONG";
    case RoomOpcode::RoomList:
      return "ROOM_LIST";
    case RoomOpcode::Error:
      return "ERROR";
    case RoomOpcode::KeepAliveSet:
      return "KEEPALIVE_SET";
    case RoomOpcode::Joined:
      return "JOINED";
    case RoomOpcode::Left:
      return "LEFT";
    case RoomOpcode::UserJoined:
      return "USER_JOINED";
    case RoomOpcode::UserLeft:
      return "USER_LEFT";
    case RoomOpcode::MasterChanged:
      return "MASTER_CHANGED";
    case RoomOpcode::UserProps:
      return "USER_PROPS";
    case RoomOpcode::RoomState:
      return "ROOM_STATE";
    case RoomOpcode::UserNickname:
      return "USER_NICKNAME";
    case RoomOpcode::RpcEvent:
      return "RPC_EVENT";
  }
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", opcode);
  return text;
}

std::optional<std::vector<std::uint8_t>> encodeFrame(const ClientFrame& frame) {
  ByteWriter out;
  std::visit(Overloaded{
                 [&](const HelloFrame& f) {
                   out.u8(op(RoomOpcode::Hello));
                   out.u16(f.protocolVersion);
                   out.str16(f.appVersion);
                   out.str16(f.nickname);
                 },
                 [&](const PingFrame& f) {
                   out.u8(op(RoomOpcode::Ping));
                   out.u32(f.token);
                 },
                 [&](const SetNicknameFrame& f) {
                   out.u8(op(RoomOpcode::SetNickname));
                   out.str16(f.nickname);
                 },
                 [&](const SetKeepAliveFrame& f) {
                   out.u8(op(RoomOpcode::SetKeepAlive));
                   out.u16(f.seconds);
                 },
                 [&](const ListRoomsFrame&) { out.u8(op(RoomOpcode::ListRooms)); },
                 [&](const CreateRoomFrame& f) {
                   out.u8(op(RoomOpcode::CreateRoom));
                   out.str16(f.name);
                   writeOptions(out, f.options);
                 },
                 [&](const JoinRoomFrame& f) {
                   out.u8(op(RoomOpcode::JoinRoom));
                   out.str16(f.name);
                 },
                 [&](const JoinOrCreateRoomFrame& f) {
                   out.u8(op(RoomOpcode::JoinOrCreateRoom));
                   out.str16(f.name);
                   writeOptions(out, f.options);
                 },
                 [&](const JoinRandomRoomFrame& f) {
                   out.u8(op(RoomOpcode::JoinRandomRoom));
                   out.u8(f.maxUsers);
                   writeProps(out, f.filter);
                 },
                 [&](const LeaveRoomFrame&) { out.u8(op(RoomOpcode::LeaveRoom)); },
                 [&](const SetUserPropsFrame& f) {
                   out.u8(op(RoomOpcode::SetUserProps));
                   writeUpdate(out, f.update);
                 },
                 [&](const SetRoomStateFrame& f) {
                   out.u8(op(RoomOpcode::SetRoomState));
                   out.u8(f.mask);
                   out.u8(f.flags);
                 },
                 [&](const SetMasterFrame& f) {
                   out.u8(op(RoomOpcode::SetMaster));
                   out.u32(f.actor);
                 },
                 [&](const CloseUserFrame& f) {
                   out.u8(op(RoomOpcode::CloseUser));
                   out.u32(f.actor);
                 },
                 [&](const RpcFrame& f) {
                   out.u8(op(RoomOpcode::Rpc));
                   out.u8(f.target);
                   out.str16(f.name);
                   out.raw(f.arguments);
                 },
             },
             frame);
  if (!out.ok()) return std::nullopt;
  return out.take();
}

std::optional<std::vector<std::uint8_t>> encodeFrame(const ServerFrame& frame) {
  ByteWriter out;
  std::visit(Overloaded{
                 [&](const WelcomeFrame& f) {
                   out.u8(op(RoomOpcode::Welcome));
                   out.u16(f.protocolVersion);
                   out.u16(f.keepAliveSeconds);
                   out.u16(f.maxKeepAliveSeconds);
                   out.u32(f.maxFrameBytes);
                   out.u16(f.maxUsersPerRoom);
                 },
                 [&](const PongFrame& f) {
                   out.u8(op(RoomOpcode::Pong));
                   out.u32(f.token);
                 },
                 [&](const RoomListFrame& f) {
                   out.u8(op(RoomOpcode::RoomList));
                   out.count16(f.rooms.size());
                   for (const auto& room : f.rooms) {
                     out.str16(room.name);
                     out.u8(room.userCount);
                     out.u8(room.maxUsers);
                     out.u8(room.flags);
                     writeProps(out, room.lobbyProperties);
                   }
                 },
                 [&](const ErrorFrame& f) {
                   out.u8(op(RoomOpcode::Error));
                   out.u8(f.requestOpcode);
                   out.u16(f.code);
                   out.str16(f.message);
                 },
                 [&](const KeepAliveSetFrame& f) {
                   out.u8(op(RoomOpcode::KeepAliveSet));
                   out.u16(f.seconds);
                 },
                 [&](const JoinedFrame& f) {
                   out.u8(op(RoomOpcode::Joined));
                   out.u8(f.created);
                   out.str16(f.name);
                   out.u32(f.selfActor);
                   out.u32(f.masterActor);
                   out.u8(f.maxUsers);
                   out.u8(f.flags);
                   writeProps(out, f.properties);
                   writeKeys(out, f.lobbyKeys);
                   out.count16(f.users.size());
                   for (const auto& user : f.users) writeUser(out, user);
                 },
                 [&](const LeftFrame&) { out.u8(op(RoomOpcode::Left)); },
                 [&](const UserJoinedFrame& f) {
                   out.u8(op(RoomOpcode::UserJoined));
                   writeUser(out, f.user);
                 },
                 [&](const UserLeftFrame& f) {
                   out.u8(op(RoomOpcode::UserLeft));
                   out.u32(f.actor);
                   out.u8(f.cause);
                   writeProps(out, f.lastProperties);
                 },
                 [&](const MasterChangedFrame& f) {
                   out.u8(op(RoomOpcode::MasterChanged));
                   out.u32(f.newMaster);
                   out.u32(f.previousMaster);
                 },
                 [&](const UserPropsFrame& f) {
                   out.u8(op(RoomOpcode::UserProps));
                   out.u32(f.actor);
                   writeUpdate(out, f.update);
                 },
                 [&](const RoomStateFrame& f) {
                   out.u8(op(RoomOpcode::RoomState));
                   out.u8(f.flags);
                 },
                 [&](const UserNicknameFrame& f) {
                   out.u8(op(RoomOpcode::UserNickname));
                   out.u32(f.actor);
                   out.str16(f.nickname);
                 },
                 [&](const RpcEventFrame& f) {
                   out.u8(op(RoomOpcode::RpcEvent));
                   out.u32(f.sender);
                   out.u8(f.target);
                   out.str16(f.name);
                   out.raw(f.arguments);
                 },
             },
             frame);
  if (!out.ok()) return std::nullopt;
  return out.take();
}

std::optional<ClientFrame> decodeClientFrame(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "empty frame";
    return std::nullopt;
  }
  const std::uint8_t opcode = bytes[0];
  FieldReader r{ByteReader(bytes.subspan(1)), {}};
  auto done = [&](auto frame) -> std::optional<ClientFrame> {
    auto result = finish(r, opcode, std::move(frame), error);
    if (!result) return std::nullopt;
    return ClientFrame(std::move(*result));
  };
  switch (static_cast<RoomOpcode>(opcode)) {
    case RoomOpcode::Hello: {
      HelloFrame f;
      f.protocolVersion = r.in.u16();
      f.appVersion = r.in.str16();
      f.nickname = r.in.str16();
      return done(std::move(f));
    }
    case RoomOpcode::Ping:
      return done(PingFrame{r.in.u32()});
    case RoomOpcode::SetNickname:
      return done(SetNicknameFrame{r.in.str16()});
    case RoomOpcode::SetKeepAlive:
      return done(SetKeepAliveFrame{r.in.u16()});
    case RoomOpcode::ListRooms:
      return done(ListRoomsFrame{});
    case RoomOpcode::CreateRoom: {
      CreateRoomFrame f;
      f.name = r.in.str16();
      f.options = r.options();
      return done(std::move(f));
    }
    case RoomOpcode::JoinRoom:
      return done(JoinRoomFrame{r.in.str16()});
    case RoomOpcode::JoinOrCreateRoom: {
      JoinOrCreateRoomFrame f;
      f.name = r.in.str16();
      f.options = r.options();
      return done(std::move(f));
    }
    case RoomOpcode::JoinRandomRoom: {
      JoinRandomRoomFrame f;
      f.maxUsers = r.in.u8();
      f.filter = r.props();
      return done(std::move(f));
    }
    case RoomOpcode::LeaveRoom:
      return done(LeaveRoomFrame{});
    case RoomOpcode::SetUserProps:
      return done(SetUserPropsFrame{r.update()});
    case RoomOpcode::SetRoomState: {
      SetRoomStateFrame f;
      f.mask = r.in.u8();
      f.flags = r.in.u8();
      return done(f);
    }
    case RoomOpcode::SetMaster:
      return done(SetMasterFrame{r.in.u32()});
    case RoomOpcode::CloseUser:
      return done(CloseUserFrame{r.in.u32()});
    case RoomOpcode::Rpc: {
      RpcFrame f;
      f.target = r.in.u8();
      f.name = r.in.str16();
      f.arguments = r.rest();
      return done(std::move(f));
    }
    default:
      break;
  }
  error = "unknown opcode " + opcodeName(opcode);
  return std::nullopt;
}

std::optional<ServerFrame> decodeServerFrame(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "empty frame";
    return std::nullopt;
  }
  const std::uint8_t opcode = bytes[0];
  FieldReader r{ByteReader(bytes.subspan(1)), {}};
  auto done = [&](auto frame) -> std::optional<ServerFrame> {
    auto result = finish(r, opcode, std::move(frame), error);
    if (!result) return std::nullopt;
    return ServerFrame(std::move(*result));
  };
  switch (static_cast<RoomOpcode>(opcode)) {
    case RoomOpcode::Welcome: {
      WelcomeFrame f;
      f.protocolVersion = r.in.u16();
      f.keepAliveSeconds = r.in.u16();
      f.maxKeepAliveSeconds = r.in.u16();
      f.maxFrameBytes = r.in.u32();
      f.maxUsersPerRoom = r.in.u16();
      return done(f);
    }
    case RoomOpcode::Pong:
      return done(PongFrame{r.in.u32()});
    case RoomOpcode::RoomList: {
      RoomListFrame f;
      std::uint16_t count = r.in.u16();
      for (std::uint16_t i = 0; i < count && r.in.ok(); ++i) {
        WireRoomListing room;
        room.name = r.in.str16();
        room.userCount = r.in.u8();
        room.maxUsers = r.in.u8();
        room.flags = r.in.u8();
        room.lobbyProperties = r.props();
        if (r.in.ok()) f.rooms.push_back(std::move(room));
      }
      return done(std::move(f));
    }
    case RoomOpcode::Error: {
      ErrorFrame f;
      f.requestOpcode = r.in.u8();
      f.code = r.in.u16();
      f.message = r.in.str16();
      return done(std::move(f));
    }
    case RoomOpcode::KeepAliveSet:
      return done(KeepAliveSetFrame{r.in.u16()});
    case RoomOpcode::Joined: {
      JoinedFrame f;
      f.created = r.in.u8();
      f.name = r.in.str16();
      f.selfActor = r.in.u32();
      f.masterActor = r.in.u32();
      f.maxUsers = r.in.u8();
      f.flags = r.in.u8();
      f.properties = r.props();
      f.lobbyKeys = r.keys();
      std::uint16_t count = r.in.u16();
      for (std::uint16_t i = 0; i < count && r.in.ok(); ++i) {
        WireUser user = r.user();
        if (r.in.ok()) f.users.push_back(std::move(user));
      }
      return done(std::move(f));
    }
    case RoomOpcode::Left:
      return done(LeftFrame{});
    case RoomOpcode::UserJoined:
      return done(UserJoinedFrame{r.user()});
    case RoomOpcode::UserLeft: {
      UserLeftFrame f;
      f.actor = r.in.u32();
      f.cause = r.in.u8();
      f.lastProperties = r.props();
      return done(std::move(f));
    }
    case RoomOpcode::MasterChanged: {
      MasterChangedFrame f;
      f.newMaster = r.in.u32();
      f.previousMaster = r.in.u32();
      return done(f);
    }
    case RoomOpcode::UserProps: {
      UserPropsFrame f;
      f.actor = r.in.u32();
      f.update = r.update();
      return done(std::move(f));
    }
    case RoomOpcode::RoomState:
      return done(RoomStateFrame{r.in.u8()});
    case RoomOpcode::UserNickname: {
      UserNicknameFrame f;
      f.actor = r.in.u32();
      f.nickname = r.in.str16();
      return done(std::move(f));
    }
    case RoomOpcode::RpcEvent: {
      RpcEventFrame f;
      f.sender = r.in.u32();
      f.target = r.in.u8();
      f.name = r.in.str16();
      f.arguments = r.rest();
      return done(std::move(f));
    }
    default:
      break;
  }
  error = "unknown opcode " + opcodeName(opcode);
  return std::nullopt;
}

}  // namespace rummy::platform
