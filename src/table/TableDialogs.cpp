/*
 * Builds the panels for creating, sizing, joining and sharing a private table and connects their
 * buttons. Each room builder adds its dialog component to the controller object first, so that
 * button callbacks can capture it, then makes the panel under the parent. Last it fills in the
 * component's pointers and stores the component's address in the TableWidgets. The callbacks hold
 * the component and the GameManager by reference, so both must outlive the buttons. Nothing here
 * moves a panel into view: it stays at the hidden height it was built with.
 */
#include "table/TableDialogs.h"

#include "art/ArtCatalogue.h"
#include "art/Widgets.h"
#include "platform/core/Button.h"
#include "platform/core/Text.h"
#include "platform/core/TextField.h"
#include "profile/Dialogs.h"
#include "table/GameManager.h"
#include "table/TableWidgets.h"

namespace rummy::table {

using art::TablePictures;
using art::Widgets;
using platform::Color;
using platform::Object;
using platform::Vec2;

namespace {

// The typed code needs dark ink: its row is nearly white, and CREAM would hardly show on it.
constexpr Color INK = Color::rgba8(40, 40, 40);
constexpr Vec2 WIDE_BUTTON{380, 110};
constexpr Vec2 BUTTON{260, 92};

// Wrapping is switched on after the label is made, so a long text breaks within the width in
// `size` and needs enough height there for its lines. The label sits at x 0, and `y` moves it up
// or down the panel.
Object& wrappedLabel(Object& panel, std::string name, std::string text, float fontSize, Vec2 size, float y) {
  Object& label = Widgets::label(panel, std::move(name), std::move(text), fontSize, CREAM, size, {0, y, 0});
  label.getComponent<platform::Text>()->wrap = true;
  return label;
}

// A click must not arrive before this returns, because the component's panel and game pointers are
// set at the very end.
void buildPrivateTableDialog(Object& parent, Object& controller, GameManager& game, TableWidgets& widgets) {
  auto& dialog = controller.addComponent<PrivateTableDialog>();
  Object& panel =
      buildDialogPanel(parent, "PrivateTableDialog", {1000, 560}, Dialog::HIDDEN_Y, "PLAY WITH FRIENDS");
  wrappedLabel(panel, "message",
               "Create a table and send its code to your friends, or join a friend's table with the code "
               "you were sent.",
               36, {860, 120}, 70);
  Object& create = Widgets::button(panel, "create", "CREATE TABLE", TablePictures::BUTTON_GREEN, WIDE_BUTTON,
                                   {-210, -85, 0}, [&dialog] { dialog.onCreateRoom(); });
  // The two centres lie 420 apart and a wide button is 380, so a gap of 40 stays between them. A
  // wider button needs both x values moved.
  Object& join = Widgets::button(panel, "join", "JOIN TABLE", TablePictures::BUTTON_BLUE, WIDE_BUTTON,
                                 {210, -85, 0}, [&dialog] { dialog.onJoinRoom(); });
  // The captions at the buttons' usual size are wider than the buttons.
  for (Object* button : {&create, &join})
    for (const char* caption : {"label", "label_shadow"})
      button->findChild(caption)->getComponent<platform::Text>()->fontSize = 40;
  // As the back key: the table is left for the title screen.
  Widgets::button(panel, "close", "BACK", TablePictures::BUTTON_GREY, {240, 80}, {0, -205, 0},
                  [&game] { game.onBack(); });
  dialog.mDialog = &panel;
  dialog.mTitle = panel.findChild("title");
  dialog.mGameComp = &game;
  widgets.mPrivateTableDialog = &dialog;
}

// The chosen number goes straight to the game; the chooser component takes no part in the click.
void buildSeatChooser(Object& parent, Object& controller, GameManager& game, TableWidgets& widgets) {
  auto& chooser = controller.addComponent<ChoosePlayersDialog>();
  Object& panel =
      buildDialogPanel(parent, "ChoosePlayersDialog", {1000, 480}, Dialog::HIDDEN_Y, "HOW MANY SEATS?");
  for (int players = 2; players <= 4; ++players) {
    // The x offset centres the row on three players: 2, 3 and 4 give -310, 0 and 310, which leaves
    // 30 between buttons 280 wide. `players` is captured by value because the loop variable is
    // gone by the time a button is pressed.
    Object& button = Widgets::button(panel, "players" + std::to_string(players),
                                     std::to_string(players) + " PLAYERS", TablePictures::BUTTON_GREEN,
                                     {280, 120}, {static_cast<float>(players - 3) * 310.0f, 10, 0},
                                     [&game, players] { game.onPlayersChosen(players); });
    // The caption at the button's usual size is wider than the button.
    for (const char* caption : {"label", "label_shadow"})
      button.findChild(caption)->getComponent<platform::Text>()->fontSize = 38;
  }
  // Cancelling here and in the code entry goes to the same handler, unlike BACK in the
  // create-or-join dialog, which leaves the table.
  Widgets::button(panel, "close", "CANCEL", TablePictures::BUTTON_GREY, BUTTON, {0, -160, 0},
                  [&game] { game.onRoomChoiceCancelled(); });
  chooser.mDialog = &panel;
  chooser.mTitle = panel.findChild("title");
  chooser.mGameComp = &game;
  widgets.mChoosePlayerDialog = &chooser;
}

// The label that shows the code also carries the text field, so typing and display share one
// object.
void buildJoinRoomDialog(Object& parent, Object& controller, GameManager& game, TableWidgets& widgets) {
  auto& dialog = controller.addComponent<JoinRoomDialog>();
  Object& panel = buildDialogPanel(parent, "JoinRoomDialog", {1000, 560}, Dialog::HIDDEN_Y, "JOIN A TABLE");
  wrappedLabel(panel, "message", "Type the room code your friend sent you:", 36, {860, 60}, 110);
  Object& row = Widgets::panel(panel, "codeRow", Color::rgba8(250, 246, 236), {420, 110}, {0, 10, 0}, 14);
  Object& code = Widgets::label(row, "code", "", 64, INK, {380, 100});
  // The text has to take pointer hits for a tap on it to reach the field on the same object.
  code.getComponent<platform::Text>()->raycastTarget = true;
  auto& field = code.addComponent<platform::TextField>();
  // The limit is the dialog's own constant, so the field and the dialog agree on how long a code
  // is.
  field.maxLength = JoinRoomDialog::CODE_LENGTH;
  field.digitsOnly = true;
  field.placeholder = "Room code";
  field.onValueChanged.add([&dialog](const std::string& value) { dialog.onInputValueChanged(value); });
  // Submitting from the keyboard takes the same path as the JOIN button. The submitted text is not
  // passed on, so the dialog works with what the change callback has already given it.
  field.onSubmit.add([&dialog](const std::string&) { dialog.onOk(); });
  Object& join = Widgets::button(panel, "join", "JOIN", TablePictures::BUTTON_GREEN, BUTTON, {-160, -170, 0},
                                 [&dialog] { dialog.onOk(); });
  Widgets::button(panel, "close", "CANCEL", TablePictures::BUTTON_GREY, BUTTON, {160, -170, 0},
                  [&game] { game.onRoomChoiceCancelled(); });
  dialog.mDialog = &panel;
  dialog.mTitle = panel.findChild("title");
  dialog.mRoomCodeText = &code;
  // Of the buttons made in these builders, this is the one its dialog keeps a pointer to.
  dialog.mJoinRoomBtn = &join;
  dialog.mGameComp = &game;
  widgets.mJoinRoomDialog = &dialog;
}

// The code and status labels start out empty; the dialog gets pointers to both so that they can be
// filled once there is a room.
void buildShareDialog(Object& parent, Object& controller, GameManager& game, TableWidgets& widgets) {
  auto& dialog = controller.addComponent<ShareRoomCodeDialog>();
  Object& panel =
      buildDialogPanel(parent, "ShareRoomCodeDialog", {1000, 600}, Dialog::HIDDEN_Y, "YOUR PRIVATE TABLE");
  Object& code = Widgets::label(panel, "message", "", 64, GOLD, {860, 90}, {0, 120, 0});
  wrappedLabel(panel, "hint", "Send this code to your friends. The table starts as soon as they have joined.",
               32, {860, 90}, 20);
  Object& status = Widgets::label(panel, "status", "", 30, CREAM, {860, 44}, {0, -70, 0});
  Widgets::button(panel, "share", "SHARE", TablePictures::BUTTON_BLUE, BUTTON, {-160, -190, 0},
                  [&dialog] { dialog.onShare(); });
  // OK is bound to the dialog's onJoinRoom, not to a plain close.
  Widgets::button(panel, "ok", "OK", TablePictures::BUTTON_GREEN, BUTTON, {160, -190, 0},
                  [&dialog] { dialog.onJoinRoom(); });
  dialog.mDialog = &panel;
  dialog.mTitle = panel.findChild("title");
  dialog.mMessage = &code;
  dialog.mStatus = &status;
  dialog.mGameComp = &game;
  widgets.mShareDialog = &dialog;
}

}  // namespace

// The height is the caller's choice, so a panel of another size can wait further away; the room
// dialogs here pass Dialog::HIDDEN_Y.
Object& buildDialogPanel(Object& parent, std::string name, Vec2 size, float hiddenY,
                         const std::string& title) {
  Object& panel = Widgets::dialogPanel(parent, std::move(name), size, title);
  panel.setLocalPosition({0, hiddenY, 0});
  return panel;
}

// The four builders depend on one another for nothing: each fills its own pointer in `widgets`,
// which must outlive this call to be of use.
void buildRoomDialogs(Object& parent, Object& controller, GameManager& game, TableWidgets& widgets) {
  buildPrivateTableDialog(parent, controller, game, widgets);
  buildSeatChooser(parent, controller, game, widgets);
  buildJoinRoomDialog(parent, controller, game, widgets);
  buildShareDialog(parent, controller, game, widgets);
}

}  // namespace rummy::table
