/*
 * Copies the text to SDL's clipboard and returns the outcome with a message for the user.
 */
#include "platform/system/ShareSheet.h"

#include <SDL.h>

#include <cstdio>

namespace rummy::platform {

ShareOutcome ShareSheet::share(std::string_view title, std::string_view chooserCaption,
                               std::string_view text) {
  (void)title;
  (void)chooserCaption;
  // SDL needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) != 0) {
    std::fprintf(stderr, "[warning] share: cannot set the clipboard: %s\n", SDL_GetError());
    return {false, FAILED_MESSAGE};
  }
  return {true, COPIED_MESSAGE};
}

}  // namespace rummy::platform
