// The room directory on its own: the namespaces of application versions, and the random join's index
// against a plain model of the admission rules under random creates, joins, leaves and state changes.

#include "RoomDirectory.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace rummy::test {
namespace {

using rooms::ErrorCode;
using rooms::Properties;
using rooms::RoomSettings;
using namespace std::string_literals;

class RoomDirectoryTest : public ::testing::Test {
 protected:
  RoomDirectoryTest() : mDirectory(mContext, mLimits, mMetrics) {}

  static RoomSettings settings(std::string name, unsigned maxUsers = 4, Properties lobby = {}) {
    RoomSettings out;
    out.name = std::move(name);
    out.maxUsers = maxUsers;
    out.properties = lobby;
    for (const auto& entry : lobby) out.lobbyKeys.push_back(entry.first);
    return out;
  }

  boost::asio::io_context mContext;
  rooms::RoomLimits mLimits;
  rooms::RoomMetrics mMetrics;
  rooms::RoomDirectory mDirectory;
};

TEST_F(RoomDirectoryTest, AVersionAndANameNeverJoinIntoAnotherVersionsRoom) {
  // "a" + "b\0c" and "a\0b" + "c" would be the same bytes if the two were simply joined.
  const auto first = mDirectory.create("a", settings("b\0c"s));
  ASSERT_TRUE(first.room);
  EXPECT_EQ(mDirectory.join("a\0b"s, "c").error, ErrorCode::ROOM_NOT_FOUND);
  const auto second = mDirectory.create("a\0b"s, settings("c"));
  ASSERT_TRUE(second.room) << "the other version's room squats the name";
  EXPECT_NE(first.room, second.room);
  EXPECT_EQ(mDirectory.join("a", "b\0c"s).room, first.room);
  EXPECT_EQ(mDirectory.join("a\0b"s, "c").room, second.room);
  EXPECT_EQ(mDirectory.list("a", 10).size(), 1u);
}

// A plain model of the rules: the oldest room that is open, visible, not full, of the asked size and whose
// lobby properties hold the filter.
struct ModelRoom {
  std::shared_ptr<rooms::Room> room;
  unsigned maxUsers;
  Properties lobby;
  bool open = true;
  bool visible = true;
  unsigned users = 1;
};

ModelRoom* oldestMatch(std::vector<ModelRoom>& rooms, unsigned maxUsers, const Properties& filter) {
  for (ModelRoom& room : rooms) {  // kept in creation order
    if (!room.open || !room.visible || room.users >= room.maxUsers) continue;
    if (maxUsers != 0 && room.maxUsers != maxUsers) continue;
    const bool holds = std::all_of(filter.begin(), filter.end(), [&](const auto& wanted) {
      return std::find(room.lobby.begin(), room.lobby.end(), wanted) != room.lobby.end();
    });
    if (holds) return &room;
  }
  return nullptr;
}

TEST_F(RoomDirectoryTest, RandomJoinsPickWhatTheRulesPickThroughCreatesLeavesAndStateChanges) {
  std::mt19937 random(13);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  // Few keys and values, so that rooms share some properties and differ in others.
  auto someProperties = [&](unsigned most) {
    Properties out;
    for (const char* key : {"RUMMY", "mode", "region"}) {
      if (out.size() < most && pick(3) != 0) out.emplace_back(key, std::to_string(pick(3)));
    }
    return out;
  };
  std::vector<ModelRoom> model;
  unsigned created = 0;
  unsigned matched = 0;
  for (int step = 0; step < 4000; ++step) {
    const unsigned action = pick(10);
    if (action < 3 || model.empty()) {
      const unsigned maxUsers = 2 + pick(3);
      const Properties lobby = someProperties(3);
      const auto admission =
          mDirectory.create("v", settings("r" + std::to_string(created++), maxUsers, lobby));
      ASSERT_TRUE(admission.room);
      model.push_back({admission.room, maxUsers, lobby});
    } else if (action < 7) {
      const unsigned maxUsers = pick(3) == 0 ? 0 : 2 + pick(3);
      const Properties filter = someProperties(2);
      ModelRoom* expected = oldestMatch(model, maxUsers, filter);
      const auto admission = mDirectory.joinRandom("v", maxUsers, filter);
      if (expected == nullptr) {
        ASSERT_EQ(admission.error, ErrorCode::NO_MATCH) << "step " << step;
        ASSERT_FALSE(admission.room);
      } else {
        ASSERT_EQ(admission.room, expected->room) << "step " << step;
        ++expected->users;
        ++matched;
      }
    } else if (action < 9) {
      const auto index = pick(static_cast<unsigned>(model.size()));
      mDirectory.release(*model[index].room);
      if (--model[index].users == 0) model.erase(model.begin() + index);
    } else {
      ModelRoom& room = model[pick(static_cast<unsigned>(model.size()))];
      room.open = pick(4) != 0;
      room.visible = pick(4) != 0;
      mDirectory.updateState(*room.room, room.open, room.visible);
    }
  }
  EXPECT_GT(matched, 200u) << "too few joins found a room to tell anything";
  // Every room ended is gone from the directory: its name is free again.
  for (ModelRoom& room : model) {
    for (; room.users > 0; --room.users) mDirectory.release(*room.room);
  }
  EXPECT_EQ(mMetrics.rooms, 0);
  EXPECT_EQ(mDirectory.joinRandom("v", 0, {}).error, ErrorCode::NO_MATCH);
  EXPECT_TRUE(mDirectory.list("v", 10).empty());
}

}  // namespace
}  // namespace rummy::test
