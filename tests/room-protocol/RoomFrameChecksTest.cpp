/*
 * Exercises the checks that run on decoded frames: whether protocol strings are valid UTF-8
 * without NUL, and whether keys repeat. isProtocolText is tested on single strings, then
 * checkFrame on whole client and server frames. checkFrame reports three separate answers, so the
 * tests also show that one kind of finding leaves the others alone.
 */
#include "room-protocol/RoomFrameChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rummy::roomprotocol {
namespace {

TEST(RoomFrameChecks, ProtocolTextIsUtf8WithoutNul) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The valid rows reach the edges of the encoding: U+D7FF is the last code point before the
  // surrogates and U+10FFFF the last of all. Their invalid neighbours differ by one step, such as
  // ed a0 80 for U+D800.
  const std::vector<Case> cases = {
      {"", true},
      {"v4.0", true},
      {"Zo\xc3\xab", true},             // ë
      {"\xe2\x82\xac", true},           // €
      {"\xf0\x9f\x83\x8f", true},       // a playing card, four bytes
      {"\xed\x9f\xbf", true},           // U+D7FF, just below the surrogates
      {"\xf4\x8f\xbf\xbf", true},       // U+10FFFF, the last code point
      {std::string("a\0b", 3), false},  // NUL joins two names
      {std::string(1, '\0'), false},    //
      {"\xc3", false},                  // cut inside a letter
      {"\xe2\x82", false},              //
      {"\x80", false},                  // a continuation byte first
      {"\xc0\xaf", false},              // overlong "/"
      {"\xe0\x80\xaf", false},          // overlong, three bytes
      {"\xf0\x80\x80\xaf", false},      // overlong, four bytes
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // past U+10FFFF
      {"\xf5\x80\x80\x80", false},      // no such lead byte
      {"\xff", false},                  //
      {"\xc3\x28", false},              // a lead byte without its continuation
      {"\xe2\x28\xa1", false},          //
      {"\xf0\x9f\x83\x28", false},      //
  };
  for (const auto& c : cases) {
    // PrintToString escapes unprintable bytes, so a failing row can be read.
    EXPECT_EQ(isProtocolText(c.text), c.valid) << testing::PrintToString(c.text);
  }
}

TEST(RoomFrameChecks, EveryStringOfAFrameIsCheckedAndTheArgumentsAreNot) {
  // The length is spelled out because a plain literal would end at the NUL and give the valid "a".
  const std::string bad = std::string("a\0b", 3);
  // One bad string per frame, in a different place each time: version, nickname, room name,
  // property key or value, published key, method name. The removal entry shows that a key is
  // checked even if it carries no value.
  const std::vector<ClientFrame> refused = {
      HelloFrame{1, bad, "Alice"},
      HelloFrame{1, "v4.0", "\xc3"},
      SetNicknameFrame{bad},
      CreateRoomFrame{bad, {}},
      JoinRoomFrame{"\xff"},
      JoinOrCreateRoomFrame{"r", WireRoomOptions{4, 3, {{"k", bad}}, {}}},
      CreateRoomFrame{"r", WireRoomOptions{4, 3, {}, {bad}}},
      JoinRandomRoomFrame{0, {{bad, "1"}}},
      SetUserPropsFrame{{{"k", bad}}},
      SetUserPropsFrame{{{bad, std::nullopt}}},
      RpcFrame{0, bad, {}},
  };
  for (const auto& frame : refused) EXPECT_FALSE(checkFrame(frame).textValid) << frame.index();

  // The argument bytes 0, ff, c3 would fail as text; they are raw data and must not affect
  // textValid.
  const FrameCheck fine = checkFrame(ClientFrame(RpcFrame{0, "onCard", {0, 0xff, 0xc3}}));
  EXPECT_TRUE(fine.textValid);
  EXPECT_TRUE(fine.listKeysUnique);
  EXPECT_TRUE(fine.updateKeysUnique);
  EXPECT_FALSE(checkFrame(ServerFrame(ErrorFrame{1, 1, bad})).textValid);
  EXPECT_FALSE(
      checkFrame(ServerFrame(JoinedFrame{0, "r", 1, 1, 2, 0, {}, {}, {WireUser{1, bad, {}}}})).textValid);
}

TEST(RoomFrameChecks, RepeatedKeysAreFoundInListsAndUpdatesApart) {
  struct Case {
    ClientFrame frame;
    bool listKeysUnique;
    bool updateKeysUnique;
  };
  // The second row repeats "b" with "a" between, so comparing neighbours would not find it. The
  // third repeats a key with an equal value, which still counts. The fourth has its repeat in the
  // list of names, not in the properties. In the last row, setting and removing "k" in one update
  // counts as a repeat.
  const std::vector<Case> cases = {
      {JoinRandomRoomFrame{0, {{"a", "1"}, {"b", "1"}}}, true, true},
      {JoinRandomRoomFrame{0, {{"b", "1"}, {"a", "2"}, {"b", "3"}}}, false, true},
      {CreateRoomFrame{"r", WireRoomOptions{4, 3, {{"k", "1"}, {"k", "1"}}, {}}}, false, true},
      {CreateRoomFrame{"r", WireRoomOptions{4, 3, {{"k", "1"}}, {"k", "k"}}}, false, true},
      {SetUserPropsFrame{{{"k", "1"}, {"j", std::nullopt}}}, true, true},
      {SetUserPropsFrame{{{"k", "1"}, {"k", std::nullopt}}}, true, false},
  };
  for (const auto& c : cases) {
    const FrameCheck check = checkFrame(c.frame);
    // Repeated keys leave the text verdict untouched.
    EXPECT_TRUE(check.textValid) << c.frame.index();
    EXPECT_EQ(check.listKeysUnique, c.listKeysUnique) << c.frame.index();
    EXPECT_EQ(check.updateKeysUnique, c.updateKeysUnique) << c.frame.index();
  }
}

}  // namespace
}  // namespace rummy::roomprotocol
