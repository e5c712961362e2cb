/*
 * Gives each record and frame struct an overload of `fields`, chosen by a type constraint, that
 * passes its members to the caller's `io` in a fixed order. `io` alone decides what a field's type
 * means, so nested records and lists reach it whole and it has to walk them itself. No opcode
 * passes through here; that is left to the caller. Reordering the members in a call changes the
 * wire format.
 */
#pragma once
// The layout of every frame and of the records inside frames: one list of fields in wire order, written once
// for the encoder, the decoder and the checks. `Io` is called with each field, const to write or read it,
// mutable to fill it.

#include "room-protocol/RoomFrames.h"

#include <concepts>
#include <type_traits>

namespace rummy::roomprotocol::layout {

// Drops a top-level const before comparing, so one overload accepts both a const frame being
// encoded and a mutable one being decoded.
template <class T, class Frame>
concept Is = std::same_as<std::remove_const_t<T>, Frame>;

// The comma fold guarantees calls from left to right, which is what makes argument order the wire
// order. Results of `io` are dropped and no field is skipped after a failure, so `io` has to
// remember a failure itself.
template <class Io, class... Fields>
void each(Io& io, Fields&... fields) {
  (io(fields), ...);
}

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
// No field means an empty body, but the overload is still needed by generic code that calls
// `fields` on whichever frame a variant holds.
template <class Io, class Frame>
requires Is<Frame, LeaveRoomFrame> || Is<Frame, LeftFrame>
void fields(Io&, Frame&) {}
template <class Io>
void fields(Io& io, Is<ListRoomsFrame> auto& f) {
  io(f.cursor);
}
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
void fields(Io& io, Is<ClaimSeatFrame> auto& f) {
  io(f.ticket);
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
  // Both are single bytes, so swapping them would compile and still decode, with the values
  // exchanged.
  each(io, f.mask, f.flags);
}
template <class Io, class Frame>
requires Is<Frame, SetMasterFrame> || Is<Frame, CloseUserFrame>
void fields(Io& io, Frame& f) {
  io(f.actor);
}
template <class Io>
void fields(Io& io, Is<RpcFrame> auto& f) {
  each(io, f.target, f.name, f.arguments);
}

template <class Io>
void fields(Io& io, Is<WelcomeFrame> auto& f) {
  // Fixed size: 2 + 2 + 2 + 4 + 2 = 12 bytes at the declared widths.
  each(io, f.protocolVersion, f.keepAliveSeconds, f.maxKeepAliveSeconds, f.maxFrameBytes, f.maxUsersPerRoom);
}
template <class Io>
void fields(Io& io, Is<RoomListFrame> auto& f) {
  each(io, f.rooms, f.next);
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
void fields(Io& io, Is<RedirectFrame> auto& f) {
  each(io, f.url, f.ticket);
}
template <class Io>
void fields(Io& io, Is<RpcEventFrame> auto& f) {
  each(io, f.sender, f.target, f.name, f.arguments);
}
template <class Io, class Frame>
requires Is<Frame, TableFrame> || Is<Frame, TableUpdateFrame>
void fields(Io& io, Frame& f) {
  // The bytes have the same type as `RpcFrame::arguments`, so `io` cannot tell the two apart by
  // type.
  io(f.message);
}

}  // namespace rummy::roomprotocol::layout
