/*
 * Runs a table of flag, variable and server values through resolveRoomsUrl and resolveStoreLink,
 * and compares each outcome, address or error, as one string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "online/RoomsUrl.h"
#include "online/StoreLink.h"

namespace rummy::online {
namespace {

// Both addresses are chosen from the same inputs in each case.
struct Case {
  const char* what;
  // nullopt is a flag not given; an empty one must fall through in the same way.
  std::optional<std::string_view> flag;
  const char* environment;
  const char* server;
  std::string rooms;      // the room service's address, or the error
  std::string storeLink;  // the invitation's page, or the error
};

TEST(AddressSettingTest, AFlagBeatsTheEnvironmentWhichBeatsTheServersOwnAddressAndBadValuesAreRefused) {
  const Case cases[] = {
      {"made from an http server", std::nullopt, nullptr, "http://127.0.0.1:8080",
       "ws://127.0.0.1:8080/rooms", "http://127.0.0.1:8080/play/"},
      {"made from an https server, an empty flag and variable ignored", "", "", "https://rummy.example",
       "wss://rummy.example/rooms", "https://rummy.example/play/"},
      {"the variable", std::nullopt, "wss://env.example/rooms", "http://a", "wss://env.example/rooms",
       "error: RUMMY_STORE_LINK is not an http:// or https:// address"},
      {"the flag over the variable", "https://flag.example/x", "http://env.example", "http://a",
       "error: --rooms-url is not a ws:// or wss:// address", "https://flag.example/x"},
      {"no server address to make one from", std::nullopt, nullptr, "not an address",
       "error: the game server's address gives no room service address",
       "error: the game server's address gives no page to link to"},
  };
  const auto shown = [](const AddressSetting& setting) {
    // The prefix keeps an error from ever matching an expected address.
    return setting.ok() ? setting.url : "error: " + setting.error;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT lets the store link and later rows still run after a mismatch.
    EXPECT_EQ(shown(resolveRoomsUrl(c.flag, c.environment, c.server)), c.rooms);
    EXPECT_EQ(shown(resolveStoreLink(c.flag, c.environment, c.server)), c.storeLink);
  }
}

}  // namespace
}  // namespace rummy::online
