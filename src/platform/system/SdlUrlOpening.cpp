/*
 * Hands the address to SDL_OpenURL and, on failure, copies SDL's error text out.
 */
#include "platform/system/SdlUrlOpening.h"

#include <SDL.h>

namespace rummy::platform {

bool openUrlThroughSdl(const std::string& address, std::string& error) {
  if (SDL_OpenURL(address.c_str()) == 0) return true;
  error = SDL_GetError();
  return false;
}

}  // namespace rummy::platform
