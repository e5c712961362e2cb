// The room directory on its own: the namespaces of application versions, and the random join's index
// against a plain model of the admission rules under random creates, joins, leaves and state changes.

#include "InMemoryRoomDirectory.h"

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
  RoomDirectoryTest() : mDirectory(mLimits, mMetrics) {}

  static RoomSettings settings(std::string name, unsigned maxUsers = 4, Properties lobby = {}) {
    RoomSettings out;
    out.name = std::move(name);
    out.maxUsers = maxUsers;
    out.properties = lobby;
    for (const auto& entry : lobby) out.lobbyKeys.push_back(entry.first);
    return out;
  }

  rooms::RoomLimits mLimits;
  rooms::RoomMetrics mMetrics;
  rooms::InMemoryRoomDirectory mDirectory;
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
  EXPECT_EQ(mDirectory.list("a", 0).rooms.size(), 1u);
}

// Following the pages' cursors lists every visible room once, oldest first, in bounded pages, while rooms
// end and start between the pages.
TEST_F(RoomDirectoryTest, TheRoomListComesInBoundedPagesThatCursorsWalkInOrder) {
  std::vector<std::shared_ptr<rooms::Room>> made;
  std::vector<std::string> expected;
  auto make = [&](unsigned i) {
    // Small rooms first, whose pages end on their count, then large ones, whose pages end on their bytes.
    Properties lobby;
    if (i >= 150) lobby.emplace_back("p", std::string((i % 7) * 300, 'x'));
    const auto admission = mDirectory.create("v", settings("room" + std::to_string(i), 4, lobby));
    made.push_back(admission.room);
    if (i % 5 == 4) {
      mDirectory.updateState(*admission.room, true, false);
    } else {
      expected.push_back("room" + std::to_string(i));
    }
  };
  for (unsigned i = 0; i < 400; ++i) make(i);

  std::vector<std::string> listed;
  std::uint32_t cursor = 0;
  int pagesEndedOnBytes = 0;
  for (int pages = 0; pages < 100; ++pages) {
    const rooms::RoomPage page = mDirectory.list("v", cursor);
    ASSERT_FALSE(page.rooms.empty());
    EXPECT_LE(page.rooms.size(), rooms::ROOM_LIST_PAGE_ROOMS);
    std::size_t bytes = 0;
    for (const auto& room : page.rooms) {
      bytes += 2 + room.name.size() + 5;
      for (const auto& [key, value] : room.lobbyProperties) bytes += 4 + key.size() + value.size();
      EXPECT_EQ(room.flags, rooms::room_flag::OPEN | rooms::room_flag::VISIBLE);
      listed.push_back(room.name);
    }
    EXPECT_LE(bytes, rooms::ROOM_LIST_PAGE_BYTES);
    if (page.next != 0 && page.rooms.size() < rooms::ROOM_LIST_PAGE_ROOMS) ++pagesEndedOnBytes;
    if (pages == 0) {
      EXPECT_EQ(page.rooms.size(), rooms::ROOM_LIST_PAGE_ROOMS) << "small rooms fill a page by count";
      // Between pages the room at the cursor ends and a new one starts: neither loses the walk its place.
      mDirectory.release(*made[std::stoul(listed.back().substr(4))]);
      make(400);
    }
    cursor = page.next;
    if (cursor == 0) break;
  }
  EXPECT_EQ(listed, expected);
  EXPECT_GT(pagesEndedOnBytes, 0);
  EXPECT_EQ(mDirectory.list("v", 0xfffffff0u).rooms.front().name, "room0")
      << "a cursor never given lists from the start";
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
  EXPECT_TRUE(mDirectory.list("v", 0).rooms.empty());
}

}  // namespace
}  // namespace rummy::test
