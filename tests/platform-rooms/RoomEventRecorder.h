/*
 * Callbacks that carry details store them in the public fields first and then pass a line to
 * `record`, which appends it to `events` and calls the `after` hook. A hook or test that sees a
 * line can therefore read the matching details at once. `calls` and `leftUsers` grow with each
 * notice, while `rooms`, `nextRooms`, `lastError` and `lastDisconnect` keep only the latest value.
 * Nothing is cleared between sessions and nothing is locked, so use one recorder per scenario and
 * read it on the thread that runs the client.
 */
#pragma once
// A listener that writes every notice down as a short line ("joined", "userLeft:2:ClosedByMaster",
// "rpc:onPlayersFound:1"), so tests compare what a client saw, in order.

#include "platform/rooms/RoomClientListener.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace rummy::platform {

// There is no default branch, so a compiler that checks enum switches can point out a cause added
// later; a value outside the enum gives "?".
inline const char* leaveCauseName(LeaveCause cause) {
  switch (cause) {
    case LeaveCause::Left:
      return "Left";
    case LeaveCause::Disconnected:
      return "Disconnected";
    case LeaveCause::KeepAliveExpired:
      return "KeepAliveExpired";
    case LeaveCause::ClosedByMaster:
      return "ClosedByMaster";
  }
  return "?";
}

class RoomEventRecorder : public RoomClientListener {
 public:
  std::vector<std::string> events;
  // Runs after each notice is written down; a test may act there as a game would.
  std::function<void(const std::string& event)> after;
  std::vector<RpcCall> calls;
  std::vector<RoomUser> leftUsers;
  // Replaced by each room list notice, so a test that pages through a long list must collect the
  // pages itself.
  std::vector<RoomListing> rooms;
  std::uint32_t nextRooms = 0;  // the last page's cursor
  // Shared by the connect, create, join, random join and operation failures; the prefix of the
  // line in `events` tells which one wrote it last.
  RoomError lastError;
  // Written on "lost" and again on "disconnected", so after a lost session it holds what the
  // second notice said.
  DisconnectInfo lastDisconnect;

  // Compares whole lines: "userLeft:2" does not match "userLeft:2:Left".
  bool saw(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  int count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  // Names of the remote calls received, in order.
  std::vector<std::string> callNames() const {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.name);
    return names;
  }

  // The line is stored before the hook runs, so the hook finds it in `events`. The hook gets this
  // method's own string and not the stored element, because it may cause further notices that make
  // the vector reallocate.
  void record(std::string event) {
    events.push_back(event);
    if (after) after(event);
  }

  void onConnected() override { record("connected"); }
  void onJoinedLobby() override { record("lobby"); }
  void onConnectFailed(const RoomError& error) override {
    lastError = error;
    record(std::string("connectFailed:") + toString(error.code));
  }
  void onConnectionLost(const DisconnectInfo& info) override {
    lastDisconnect = info;
    record(std::string("lost:") + toString(info.cause));
  }
  void onDisconnected(const DisconnectInfo& info) override {
    lastDisconnect = info;
    record(std::string("disconnected:") + toString(info.cause));
  }
  void onRoomList(const std::vector<RoomListing>& list, std::uint32_t next) override {
    rooms = list;
    nextRooms = next;
    // The line holds only the number of rooms on this page; the listings themselves are in
    // `rooms`.
    record("roomList:" + std::to_string(list.size()));
  }
  void onCreatedRoom() override { record("created"); }
  void onJoinedRoom() override { record("joined"); }
  void onCreateRoomFailed(const RoomError& error) override {
    lastError = error;
    record(std::string("createFailed:") + toString(error.code));
  }
  void onJoinRoomFailed(const RoomError& error) override {
    lastError = error;
    record(std::string("joinFailed:") + toString(error.code));
  }
  void onJoinRandomFailed(const RoomError& error) override {
    lastError = error;
    record(std::string("randomFailed:") + toString(error.code));
  }
  void onLeftRoom() override { record("leftRoom"); }
  void onUserJoined(const RoomUser& user) override {
    record("userJoined:" + std::to_string(user.actorNumber));
  }
  void onUserLeft(const RoomUser& user, LeaveCause cause) override {
    leftUsers.push_back(user);
    record("userLeft:" + std::to_string(user.actorNumber) + ":" + leaveCauseName(cause));
  }
  void onMasterChanged(int newMaster, int previousMaster) override {
    // The new master comes first: "master:2:1" says that actor 2 took over from actor 1.
    record("master:" + std::to_string(newMaster) + ":" + std::to_string(previousMaster));
  }
  // Only the actor is written down; the changed properties are dropped.
  void onUserPropertiesChanged(const RoomUser& user, const PropertyUpdate&) override {
    record("props:" + std::to_string(user.actorNumber));
  }
  void onUserNicknameChanged(const RoomUser& user) override {
    record("nick:" + std::to_string(user.actorNumber) + ":" + user.nickname);
  }
  void onRoomStateChanged(bool isOpen, bool isVisible) override {
    record(std::string("state:") + (isOpen ? "open" : "closed") + ":" + (isVisible ? "visible" : "hidden"));
  }
  void onRpc(const RpcCall& call) override {
    calls.push_back(call);
    // The line names the call and its sender; the arguments have to be read from `calls`.
    record("rpc:" + call.name + ":" + std::to_string(call.senderActor));
  }
  // The kind of operation is not recorded, so two different operations failing with the same code
  // give equal lines.
  void onOperationFailed(RoomOperation, const RoomError& error) override {
    lastError = error;
    record(std::string("opFailed:") + toString(error.code));
  }
};

}  // namespace rummy::platform
