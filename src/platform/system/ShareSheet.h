#pragma once
// The platform's share sheet. A desktop has none, so the text goes on the clipboard, where the user pastes it
// into whatever app they share with; the caller tells them so with a toast showing `message`.
// Natively it needs SDL's video subsystem to be running (the SDL backend starts it); without it sharing
// fails cleanly. In the browser (platform/web) a phone's own share sheet is used where there is one.

#include <string>
#include <string_view>

namespace rummy::platform {

struct ShareOutcome {
  bool shared = false;
  std::string message;  // for the user: what happened to the text
};

class ShareSheet {
 public:
  static constexpr const char* COPIED_MESSAGE = "Copied to the clipboard";
  static constexpr const char* FAILED_MESSAGE = "Could not copy to the clipboard";
  static constexpr const char* SHARED_MESSAGE = "Shared";

  // `title` and `chooserCaption` label a mobile share chooser; a desktop clipboard has no use for them.
  ShareOutcome share(std::string_view title, std::string_view chooserCaption, std::string_view text);
};

}  // namespace rummy::platform
