/*
 * Turns room frames into bytes and back for both directions, client to server and server to
 * client. A frame on the wire is one opcode byte followed by its fields, with no tag or padding
 * between them. Each `fields` overload lists a frame's members once, and FieldWriter or
 * FieldReader, passed as `io`, is called on them in that order, recursing into lists and nested
 * structs. Errors are not checked field by field: writer and reader carry a failure along, and
 * `encodeAny` and `decodeAny` test it at the end, giving nullopt instead of a partial frame.
 */
#include "platform/rooms/RoomFrameCodec.h"

#include "room-protocol/ByteReader.h"
#include "room-protocol/ByteWriter.h"

#include <concepts>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace rummy::platform {
namespace {

using roomprotocol::ByteReader;
using roomprotocol::ByteWriter;

// Gives the wire byte of an opcode enumerator, so that client and server opcodes, whatever their
// enum, compare with the raw first byte of a frame.
template <class Code>
constexpr std::uint8_t op(Code code) {
  return static_cast<std::uint8_t>(code);
}

// ---- frame layouts ---------------------------------------------------------------------------------------
// One list of fields per frame, in wire order, serves both directions: `Io` writes them from a const frame
// or reads them into a mutable one.

template <class T, class Frame>
concept Is = std::same_as<std::remove_const_t<T>, Frame>;

// The comma fold runs strictly left to right, so the order of the arguments is the order on the
// wire. Reordering them in any overload below changes the protocol for both ends.
template <class Io, class... Fields>
void each(Io& io, Fields&... fields) {
  (io(fields), ...);
}

// Layouts of structs nested inside frames. They have no opcode and are reached through the
// `Nested` or list overloads of the writer and reader.
template <class Io>
void fields(Io& io, Is<WireUser> auto& f) {
  each(io, f.actor, f.nickname, f.properties);
}
template <class Io>
void fields(Io& io, Is<WireRoomOptions> auto& f) {
  each(io, f.maxUsers, f.flags, f.properties, f.lobbyKeys);
}
template <class Io>
void fields(Io& io, Is<WireRoomListing> auto& f) {
  each(io, f.name, f.userCount, f.maxUsers, f.flags, f.lobbyProperties);
}

template <class Io>
void fields(Io& io, Is<HelloFrame> auto& f) {
  each(io, f.protocolVersion, f.appVersion, f.nickname);
}
// Frames with the same layout share one overload; the opcode alone tells them apart.
template <class Io, class Frame>
requires Is<Frame, PingFrame> || Is<Frame, PongFrame>
void fields(Io& io, Frame& f) {
  io(f.token);
}
template <class Io>
void fields(Io& io, Is<SetNicknameFrame> auto& f) {
  io(f.nickname);
}
template <class Io, class Frame>
requires Is<Frame, SetKeepAliveFrame> || Is<Frame, KeepAliveSetFrame>
void fields(Io& io, Frame& f) {
  io(f.seconds);
}
// No fields: the whole frame is its opcode byte, and `decodeAny` refuses anything after it.
template <class Io, class Frame>
requires Is<Frame, ListRoomsFrame> || Is<Frame, LeaveRoomFrame> || Is<Frame, LeftFrame>
void fields(Io&, Frame&) {}
template <class Io, class Frame>
requires Is<Frame, CreateRoomFrame> || Is<Frame, JoinOrCreateRoomFrame>
void fields(Io& io, Frame& f) {
  each(io, f.name, f.options);
}
template <class Io>
void fields(Io& io, Is<JoinRoomFrame> auto& f) {
  io(f.name);
}
template <class Io>
void fields(Io& io, Is<JoinRandomRoomFrame> auto& f) {
  each(io, f.maxUsers, f.filter);
}
template <class Io>
void fields(Io& io, Is<SetUserPropsFrame> auto& f) {
  io(f.update);
}
template <class Io>
void fields(Io& io, Is<SetRoomStateFrame> auto& f) {
  each(io, f.mask, f.flags);
}
template <class Io, class Frame>
requires Is<Frame, SetMasterFrame> || Is<Frame, CloseUserFrame>
void fields(Io& io, Frame& f) {
  io(f.actor);
}
// `arguments` must stay last here and in RpcEventFrame, because reading it takes all the bytes
// that are left.
template <class Io>
void fields(Io& io, Is<RpcFrame> auto& f) {
  each(io, f.target, f.name, f.arguments);
}

template <class Io>
void fields(Io& io, Is<WelcomeFrame> auto& f) {
  each(io, f.protocolVersion, f.keepAliveSeconds, f.maxKeepAliveSeconds, f.maxFrameBytes, f.maxUsersPerRoom);
}
template <class Io>
void fields(Io& io, Is<RoomListFrame> auto& f) {
  io(f.rooms);
}
template <class Io>
void fields(Io& io, Is<ErrorFrame> auto& f) {
  each(io, f.requestOpcode, f.code, f.message);
}
template <class Io>
void fields(Io& io, Is<JoinedFrame> auto& f) {
  each(io, f.created, f.name, f.selfActor, f.masterActor, f.maxUsers, f.flags, f.properties, f.lobbyKeys,
       f.users);
}
template <class Io>
void fields(Io& io, Is<UserJoinedFrame> auto& f) {
  io(f.user);
}
template <class Io>
void fields(Io& io, Is<UserLeftFrame> auto& f) {
  each(io, f.actor, f.cause, f.lastProperties);
}
template <class Io>
void fields(Io& io, Is<MasterChangedFrame> auto& f) {
  each(io, f.newMaster, f.previousMaster);
}
template <class Io>
void fields(Io& io, Is<UserPropsFrame> auto& f) {
  each(io, f.actor, f.update);
}
template <class Io>
void fields(Io& io, Is<RoomStateFrame> auto& f) {
  io(f.flags);
}
template <class Io>
void fields(Io& io, Is<UserNicknameFrame> auto& f) {
  each(io, f.actor, f.nickname);
}
template <class Io>
void fields(Io& io, Is<RpcEventFrame> auto& f) {
  each(io, f.sender, f.target, f.name, f.arguments);
}

// ---- field types -----------------------------------------------------------------------------------------

// Lists carry a u16 count; RPC arguments run to the end of the frame.
struct FieldWriter {
  ByteWriter out;

  void operator()(std::uint8_t value) { out.u8(value); }
  void operator()(std::uint16_t value) { out.u16(value); }
  void operator()(std::uint32_t value) { out.u32(value); }
  void operator()(const std::string& text) { out.str16(text); }
  // Being no template, this overload wins over the list template below, so bytes go out without a
  // count.
  void operator()(const std::vector<std::uint8_t>& bytes) { out.raw(bytes); }

  void operator()(const Properties& props) {
    out.count16(props.size());
    for (const auto& [key, value] : props) {
      out.str16(key);
      out.str16(value);
    }
  }

  // The leading byte says whether a value follows: setting a key writes 1, key, value, while a
  // change without a value writes 0 and the key. An empty value is still a value and writes 1.
  void operator()(const PropertyChange& change) {
    out.u8(change.value ? 1 : 0);
    out.str16(change.key);
    if (change.value) out.str16(*change.value);
  }

  // Each item goes back through the overloads: the users of a JoinedFrame are written as a count,
  // then per user the actor, nickname and properties.
  template <class Item>
  void operator()(const std::vector<Item>& list) {
    out.count16(list.size());
    for (const auto& item : list) (*this)(item);
  }

  template <class Nested>
  requires std::is_class_v<Nested>
  void operator()(const Nested& nested) { fields(*this, nested); }
};

// Notes the first structural fault in `fault`; a short read is seen through the reader itself.
struct FieldReader {
  ByteReader in;
  std::string fault;

  void operator()(std::uint8_t& value) { value = in.u8(); }
  void operator()(std::uint16_t& value) { value = in.u16(); }
  void operator()(std::uint32_t& value) { value = in.u32(); }
  void operator()(std::string& text) { text = in.str16(); }

  void operator()(std::vector<std::uint8_t>& bytes) {
    auto rest = in.rest();
    bytes.assign(rest.begin(), rest.end());
  }

  void operator()(Properties& props) {
    std::uint16_t count = in.u16();
    // The count comes from the sender and is not trusted: with 65535 announced but two pairs
    // present, the loop stops at the first failed read.
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
      std::string key = in.str16();
      std::string value = in.str16();
      // Checked before the insert, so a pair cut short is neither stored nor mistaken for a
      // repeated key.
      if (!in.ok()) break;
      // `emplace` keeps the first value of a key; a repeat makes the whole frame invalid rather
      // than letting one value win.
      if (!props.emplace(std::move(key), std::move(value)).second) bad("repeated property key");
    }
  }

  void operator()(PropertyChange& change) {
    std::uint8_t kind = in.u8();
    change.key = in.str16();
    if (kind == 1) {
      // Only kind 1 is followed by a value; for kind 0 `value` stays unset, as the writer had it.
      change.value = in.str16();
    } else if (kind != 0) {
      bad("unknown property change kind " + std::to_string(kind));
    }
  }

  // Items are kept only while the reader is sound, so a failed list never holds a half-read entry.
  template <class Item>
  void operator()(std::vector<Item>& list) {
    std::uint16_t count = in.u16();
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
      // A fresh item each round, so an optional part that is absent on the wire cannot keep the
      // previous item's value. Nothing is reserved from the announced count; the list grows only
      // with items really read.
      Item item;
      (*this)(item);
      if (in.ok()) list.push_back(std::move(item));
    }
  }

  template <class Nested>
  requires std::is_class_v<Nested>
  void operator()(Nested& nested) { fields(*this, nested); }

  // Failing the reader as well ends the loops that test `in.ok()`. Later faults do not replace the
  // first, which is the one reported.
  void bad(std::string why) {
    if (fault.empty()) fault = std::move(why);
    in.fail();
  }
};

// ---- frames ----------------------------------------------------------------------------------------------

template <class Frames>
std::optional<std::vector<std::uint8_t>> encodeAny(const Frames& frame) {
  FieldWriter writer;
  std::visit(
      [&](const auto& f) {
        writer.out.u8(op(f.OPCODE));
        fields(writer, f);
      },
      frame);
  // One check covers the opcode and every field. The server's frame size limit is not applied
  // here.
  if (!writer.out.ok()) return std::nullopt;
  return writer.out.take();
}

// The frame of `Frames` that `opcode` names, its fields read; nothing when no frame has that opcode.
template <class Frames, std::size_t... I>
std::optional<Frames> readFrame(std::uint8_t opcode, FieldReader& reader, std::index_sequence<I...>) {
  std::optional<Frames> frame;
  // Takes the frame type as a tag, so opcodes are compared without constructing any frame.
  // Returning true ends the `||` fold below at the first match, and at most one frame is read from
  // the reader.
  auto readAs = [&]<class Frame>(std::type_identity<Frame>) {
    if (op(Frame::OPCODE) != opcode) return false;
    Frame f;
    fields(reader, f);
    // Stored even when reading failed, so a result only means the opcode was known; the caller
    // must still look at the reader.
    frame.emplace(std::move(f));
    return true;
  };
  (readAs(std::type_identity<std::variant_alternative_t<I, Frames>>{}) || ...);
  return frame;
}

// `error` is written only on failure. A lone LeaveRoomFrame opcode decodes, since the rest is an
// empty span; the same opcode with two more bytes is refused with "2 trailing bytes".
template <class Frames>
std::optional<Frames> decodeAny(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "empty frame";
    return std::nullopt;
  }
  const std::uint8_t opcode = bytes[0];
  FieldReader reader{ByteReader(bytes.subspan(1)), {}};
  auto frame = readFrame<Frames>(opcode, reader, std::make_index_sequence<std::variant_size_v<Frames>>{});
  if (!frame) {
    error = "unknown opcode " + opcodeName(opcode);
  } else if (!reader.fault.empty()) {
    // Tested before `ok()`, because `bad` fails the reader too and the fault would otherwise be
    // reported as a truncated frame.
    error = opcodeName(opcode) + ": " + reader.fault;
  } else if (!reader.in.ok()) {
    error = opcodeName(opcode) + ": truncated frame";
  } else if (!reader.in.atEnd()) {
    error = opcodeName(opcode) + ": " + std::to_string(reader.in.remaining()) + " trailing bytes";
  } else {
    return frame;
  }
  return std::nullopt;
}

// The assignment inside `&&` runs only for the matching opcode and, yielding a non-null name,
// stops the fold. Null when no frame of this direction matches.
template <class Frames, std::size_t... I>
const char* nameIn(std::uint8_t opcode, std::index_sequence<I...>) {
  const char* name = nullptr;
  ((op(std::variant_alternative_t<I, Frames>::OPCODE) == opcode &&
    (name = std::variant_alternative_t<I, Frames>::NAME)) ||
   ...);
  return name;
}

template <class Frames>
const char* nameIn(std::uint8_t opcode) {
  return nameIn<Frames>(opcode, std::make_index_sequence<std::variant_size_v<Frames>>{});
}

}  // namespace

// Searches both directions, client frames first, so a frame sent the wrong way is refused as
// unknown but still named in the error text.
std::string opcodeName(std::uint8_t opcode) {
  if (const char* name = nameIn<ClientFrame>(opcode)) return name;
  if (const char* name = nameIn<ServerFrame>(opcode)) return name;
  // Two hex digits always suffice for a byte: an unnamed 254 gives "0xfe", five characters with
  // the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", opcode);
  return text;
}

std::optional<std::vector<std::uint8_t>> encodeFrame(const ClientFrame& frame) {
  return encodeAny(frame);
}

std::optional<std::vector<std::uint8_t>> encodeFrame(const ServerFrame& frame) {
  return encodeAny(frame);
}

// Accepts client opcodes only; `decodeServerFrame` is the counterpart for what the server sends.
std::optional<ClientFrame> decodeClientFrame(std::span<const std::uint8_t> bytes, std::string& error) {
  return decodeAny<ClientFrame>(bytes, error);
}

std::optional<ServerFrame> decodeServerFrame(std::span<const std::uint8_t> bytes, std::string& error) {
  return decodeAny<ServerFrame>(bytes, error);
}

}  // namespace rummy::platform
