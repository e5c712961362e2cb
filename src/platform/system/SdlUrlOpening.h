#pragma once
// The desktop's way of opening a web address: SDL_OpenURL (xdg-open on Linux).

#include <string>

namespace rummy::platform {

bool openUrlThroughSdl(const std::string& address, std::string& error);

}  // namespace rummy::platform
