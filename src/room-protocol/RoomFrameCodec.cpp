/*
 * Turns frames into bytes and back, with the field order taken from layout::fields in both
 * directions. A frame on the wire is one opcode byte followed by its fields. Encoding walks the
 * layout twice, first to count the size and then to write; decoding finds the frame type by
 * opcode, fills a fresh frame and accepts it only if the reader is sound and nothing is left over.
 * The opcode and name lookups run over the same variant alternatives.
 */
#include "room-protocol/RoomFrameCodec.h"

#include "room-protocol/ByteReader.h"
#include "room-protocol/ByteWriter.h"
#include "room-protocol/RoomFrameLayouts.h"

#include <cstdio>
#include <type_traits>
#include <utility>

namespace rummy::roomprotocol {
namespace {

template <class Code>
constexpr std::uint8_t op(Code code) {
  return static_cast<std::uint8_t>(code);
}

// ---- field types -----------------------------------------------------------------------------------------

// Counts what a ByteWriter would write, so that an encoding allocates its buffer once.
struct ByteCounter {
  // Must grow by exactly what ByteWriter appends for each call; a mismatch would bring back
  // reallocation or waste memory, though the bytes written would stay right.
  std::size_t size = 0;

  void u8(std::uint8_t) { size += 1; }
  void u16(std::uint16_t) { size += 2; }
  void u32(std::uint32_t) { size += 4; }
  void count16(std::size_t) { size += 2; }
  void str16(std::string_view text) { size += 2 + text.size(); }
  void raw(std::span<const std::uint8_t> bytes) { size += bytes.size(); }
};

// Lists carry a u16 count; RPC arguments run to the end of the frame.
template <class Out>
struct FieldWriter {
  Out out;

  void operator()(std::uint8_t value) { out.u8(value); }
  void operator()(std::uint16_t value) { out.u16(value); }
  void operator()(std::uint32_t value) { out.u32(value); }
  void operator()(const std::string& text) { out.str16(text); }
  // Written without a count, so such a field has to be the last of its frame. As a non-template it
  // is preferred to the list overload, which would put a count in front.
  void operator()(const std::vector<std::uint8_t>& bytes) { out.raw(bytes); }

  void operator()(const std::pair<std::string, std::string>& property) {
    out.str16(property.first);
    out.str16(property.second);
  }

  // The kind byte comes first and tells whether a value follows the key: key "ab" with no value is
  // 00 02 00 61 62, and with value "c" it is 01 02 00 61 62 01 00 63.
  void operator()(const PropertyChange& change) {
    out.u8(change.value ? 1 : 0);
    out.str16(change.key);
    if (change.value) out.str16(*change.value);
  }

  template <class Item>
  void operator()(const std::vector<Item>& list) {
    out.count16(list.size());
    for (const auto& item : list) (*this)(item);
  }

  template <class Nested>
  requires std::is_class_v<Nested>
  void operator()(const Nested& nested) { layout::fields(*this, nested); }
};

// Notes the first structural fault in `fault`; a short read is seen through the reader itself.
struct FieldReader {
  ByteReader in;
  std::string fault;

  void operator()(std::uint8_t& value) { value = in.u8(); }
  void operator()(std::uint16_t& value) { value = in.u16(); }
  void operator()(std::uint32_t& value) { value = in.u32(); }
  void operator()(std::string& text) { text = in.str16(); }

  // Takes all that is left, so any field read after it would find the frame truncated.
  void operator()(std::vector<std::uint8_t>& bytes) {
    auto rest = in.rest();
    bytes.assign(rest.begin(), rest.end());
  }

  void operator()(std::pair<std::string, std::string>& property) {
    property.first = in.str16();
    property.second = in.str16();
  }

  void operator()(PropertyChange& change) {
    std::uint8_t kind = in.u8();
    change.key = in.str16();
    // Kind 0 leaves `value` as it was in the fresh item; any kind but 0 and 1 fails the whole
    // frame, since the reader could not know whether a value follows.
    if (kind == 1) {
      change.value = in.str16();
    } else if (kind != 0) {
      bad("unknown property change kind " + std::to_string(kind));
    }
  }

  // Items are kept only while the reader is sound, so a failed list never holds a half-read entry, and a
  // count larger than the frame can hold stops at the frame's end instead of reserving for it.
  template <class Item>
  void operator()(std::vector<Item>& list) {
    // With a count of 300 and bytes for two entries, two are kept, the third read fails the reader
    // and the loop ends there.
    std::uint16_t count = in.u16();
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
      Item item;
      (*this)(item);
      if (in.ok()) list.push_back(std::move(item));
    }
  }

  template <class Nested>
  requires std::is_class_v<Nested>
  void operator()(Nested& nested) { layout::fields(*this, nested); }

  // Failing the reader also stops enclosing lists, and keeping the first fault means later reads
  // cannot hide the real cause.
  void bad(std::string why) {
    if (fault.empty()) fault = std::move(why);
    in.fail();
  }
};

// ---- frames ----------------------------------------------------------------------------------------------

template <class Frames>
std::optional<std::vector<std::uint8_t>> encodeAny(const Frames& frame) {
  return std::visit(
      [](const auto& f) -> std::optional<std::vector<std::uint8_t>> {
        FieldWriter<ByteCounter> counter;
        layout::fields(counter, f);
        FieldWriter<ByteWriter> writer;
        // The extra 1 is the opcode byte, which is not part of any layout.
        writer.out.reserve(1 + counter.out.size);
        writer.out.u8(op(f.OPCODE));
        layout::fields(writer, f);
        // An oversized string or list only marks the writer and writing goes on, so the result is
        // tested once here and the partial buffer dropped.
        if (!writer.out.ok()) return std::nullopt;
        return writer.out.take();
      },
      frame);
}

// The frame of `Frames` that `opcode` names, its fields read; nothing when no frame has that opcode.
template <class Frames, std::size_t... I>
std::optional<Frames> readFrame(std::uint8_t opcode, FieldReader& reader, std::index_sequence<I...>) {
  // The fold over `||` tries the alternatives in order and stops at the first whose OPCODE
  // matches. A frame is returned even if its fields were cut short; decodeAny judges that from the
  // reader.
  std::optional<Frames> frame;
  auto readAs = [&]<class Frame>(std::type_identity<Frame>) {
    if (op(Frame::OPCODE) != opcode) return false;
    Frame f;
    layout::fields(reader, f);
    frame.emplace(std::move(f));
    return true;
  };
  (readAs(std::type_identity<std::variant_alternative_t<I, Frames>>{}) || ...);
  return frame;
}

template <class Frames>
std::optional<Frames> decodeAny(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "empty frame";
    return std::nullopt;
  }
  const std::uint8_t opcode = bytes[0];
  FieldReader reader{ByteReader(bytes.subspan(1)), {}};
  auto frame = readFrame<Frames>(opcode, reader, std::make_index_sequence<std::variant_size_v<Frames>>{});
  // The order of these tests matters. A structural fault also fails the reader, so it must be
  // reported before the general truncation message, and a failed reader claims to be at its end,
  // so ok() has to be asked before atEnd(). A LeaveRoomFrame has no fields, so one byte after its
  // opcode gives "1 trailing bytes".
  if (!frame) {
    error = "unknown opcode " + opcodeName(opcode);
  } else if (!reader.fault.empty()) {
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

template <class Frames, std::size_t... I>
const char* nameIn(std::uint8_t opcode, std::index_sequence<I...>) {
  // The assignment inside the fold yields the pointer just stored, which is non-null for a named
  // frame and so ends the search; with no match `name` stays null.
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

bool isClientOpcode(std::uint8_t opcode) {
  return nameIn<ClientFrame>(opcode) != nullptr;
}

// Client frames are searched first, so an opcode used in both directions would get the client
// frame's name.
std::string opcodeName(std::uint8_t opcode) {
  if (const char* name = nameIn<ClientFrame>(opcode)) return name;
  if (const char* name = nameIn<ServerFrame>(opcode)) return name;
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

std::optional<ClientFrame> decodeClientFrame(std::span<const std::uint8_t> bytes, std::string& error) {
  return decodeAny<ClientFrame>(bytes, error);
}

std::optional<ServerFrame> decodeServerFrame(std::span<const std::uint8_t> bytes, std::string& error) {
  return decodeAny<ServerFrame>(bytes, error);
}

}  // namespace rummy::roomprotocol
