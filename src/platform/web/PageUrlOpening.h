#pragma once
// The page's way of opening a web address: a new browser tab, with no way back to the game's page.

#include <string>

namespace rummy::platform {

bool openUrlInPage(const std::string& address, std::string& error);

}  // namespace rummy::platform
