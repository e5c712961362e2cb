/*
 * Checks the byte format for remote call arguments from both ends: what the writer packs, the
 * reader must return in the same order and with the same types. The reader is driven by the
 * caller, who asks for the type expected next; a mismatch, a missing argument or damaged bytes
 * give an empty result and a message in `error()`. A failure is final for that reader, so each
 * failing scenario starts with a new one.
 */
#include "platform/rooms/RpcArguments.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace rummy::platform {
namespace {

TEST(RpcArguments, ACardMeldArraysTextAndJsonRoundTrip) {
  // declarePlayer: seat, six meld arrays, the declaration count; then a profile as text and JSON.
  const std::vector<int> faces{1, 2, 3, 0}, values{1, 2, 3, 0}, ranks{14, 2, 3, 0}, suits{2, 2, 2, 4},
      packs{1, 1, 2, 1}, counts{3, 1};
  RpcArgumentWriter writer;
  writer.writeInt(2);
  for (const auto* array : {&faces, &values, &ranks, &suits, &packs, &counts}) writer.writeIntArray(*array);
  // Values at the edges: a negative number, text with quotes and a non-ASCII letter, an empty
  // string and an empty array, which must come back as present but empty.
  writer.writeInt(-7).writeString("Zoë \"the\" player").writeString("").writeIntArray({});
  writer.writeJson(nlohmann::json{{"score", 1200}, {"name", "A"}});
  auto bytes = writer.take();

  RpcArgumentReader reader(bytes);
  EXPECT_EQ(reader.readInt(), 2);
  for (const auto* array : {&faces, &values, &ranks, &suits, &packs, &counts})
    EXPECT_EQ(reader.readIntArray(), *array);
  EXPECT_EQ(reader.readInt(), -7);
  EXPECT_EQ(reader.readString(), "Zoë \"the\" player");
  EXPECT_EQ(reader.readString(), "");
  EXPECT_EQ(reader.readIntArray(), std::vector<int>{});
  auto json = reader.readJson();
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["score"], 1200);
  // Nothing may be left over, which would mean that writer and reader disagree about some
  // argument's length.
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.ok()) << reader.error();
}

TEST(RpcArguments, TheWrongShapeFailsClearlyAndForGood) {
  RpcArgumentWriter writer;
  writer.writeInt(5).writeString("x");
  auto bytes = writer.take();
  RpcArgumentReader reader(bytes);
  EXPECT_EQ(reader.readInt(), 5);
  EXPECT_FALSE(reader.readInt());
  // Arguments are counted from 1, and tag 3 is what writeString put in front of "x".
  EXPECT_EQ(reader.error(), "argument 2: expected an int, found tag 3");
  // The next argument really is a string, so this read fails only because of the earlier error.
  EXPECT_FALSE(reader.readString()) << "a failed reader stays failed";

  // A new reader takes both arguments correctly and then asks for a third, which must be reported
  // as missing and not as a wrong type.
  RpcArgumentReader past(bytes);
  past.readInt();
  past.readString();
  EXPECT_FALSE(past.readIntArray());
  EXPECT_EQ(past.error(), "argument 3: missing, expected an int array");
}

TEST(RpcArguments, TruncatedOrHostileBytesAreErrors) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // A plain function pointer is enough because the lambdas below capture nothing. They reduce
    // results of different types to whether there was a value.
    bool (*read)(RpcArgumentReader&);
    const char* expected;
  };
  auto readInt = [](RpcArgumentReader& r) { return r.readInt().has_value(); };
  auto readArray = [](RpcArgumentReader& r) { return r.readIntArray().has_value(); };
  auto readString = [](RpcArgumentReader& r) { return r.readString().has_value(); };
  auto readJson = [](RpcArgumentReader& r) { return r.readJson().has_value(); };
  const std::vector<Case> cases = {
      {"int cut", {1, 5, 0}, readInt, "truncated int"},
      // Four billion ints announced in nine bytes: refused before anything is allocated.
      {"array count past the end", {2, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}, readArray, "truncated int array"},
      {"string length past the end", {3, 0x10, 0, 0, 0, 'a'}, readString, "truncated string"},
      {"malformed JSON", {4, 3, 0, 0, 0, '{', '"', 'a'}, readJson, "malformed JSON text"},
      {"unknown tag", {9}, readInt, "found tag 9"},
  };
  for (const auto& c : cases) {
    RpcArgumentReader reader(c.bytes);
    EXPECT_FALSE(c.read(reader)) << c.what;
    // Looks for a part of the message only, so the table needn't repeat the argument number around
    // it.
    EXPECT_NE(reader.error().find(c.expected), std::string::npos) << c.what << ": " << reader.error();
  }
}

}  // namespace
}  // namespace rummy::platform
