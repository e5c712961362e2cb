/*
 * Shares a room invitation through ShareSheet, once with SDL video running and once without it,
 * and checks the reported outcome and the clipboard.
 */
#include "platform/system/ShareSheet.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace rummy::platform {
namespace {

const std::string ROOM_TEXT =
    "Hey let's play Rummy. Please use this code 12345 to play Rummy with me. Tap on 'Play with Friends' and "
    "select "
    "'Join Room' to enter the Room code. \n\nYou can download the app from here:\nhttps://example.test/rummy";

TEST(ShareSheet, PutsTheTextOnTheClipboard) {
  // The driver is picked when video starts, so the hint has to come first; the dummy driver needs
  // no display.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ShareOutcome outcome = ShareSheet().share("Rummy", "Share via", ROOM_TEXT);
  EXPECT_TRUE(outcome.shared);
  EXPECT_EQ(outcome.message, ShareSheet::COPIED_MESSAGE);
  char* clipboard = SDL_GetClipboardText();
  EXPECT_EQ(std::string(clipboard), ROOM_TEXT);
  // SDL allocated this copy of the clipboard text, so SDL_free must release it.
  SDL_free(clipboard);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

// Needs SDL video to be down, the state in which the test above leaves the process.
TEST(ShareSheet, ReportsFailureWithoutAVideoSubsystem) {
  ShareOutcome outcome = ShareSheet().share("Rummy", "Share via", ROOM_TEXT);
  EXPECT_FALSE(outcome.shared);
  EXPECT_EQ(outcome.message, ShareSheet::FAILED_MESSAGE);
}

}  // namespace
}  // namespace rummy::platform
