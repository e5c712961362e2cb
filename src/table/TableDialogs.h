#pragma once
// The dialog panels of the table scene: the frame they share (a panel picture with a title, waiting off
// screen above the canvas) and the room dialogs of a private table, bound to the table controller.

#include <string>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace rummy::table {

class GameManager;
struct TableWidgets;

// The table's text colours: plain text, and figures and codes that stand out.
inline constexpr platform::Color CREAM = platform::Color::rgba8(255, 244, 214);
inline constexpr platform::Color GOLD = platform::Color::rgba8(255, 211, 92);

// A panel of `size` at (0, hiddenY) with its background picture and a title label named "title".
platform::Object& buildDialogPanel(platform::Object& parent, std::string name, platform::Vec2 size,
                                   float hiddenY, const std::string& title);

// The create-or-join dialog, the seat count chooser, the code entry and the share dialog: their panels
// under `parent`, their components on the controller's `object`, their buttons bound to `game`; the
// dialogs go into `widgets`.
void buildRoomDialogs(platform::Object& parent, platform::Object& controller, GameManager& game,
                      TableWidgets& widgets);

}  // namespace rummy::table
