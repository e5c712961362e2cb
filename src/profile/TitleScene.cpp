/*
 * Builds the title screen's object tree and ties it to one `TitleSceneScript`. Each helper adds
 * one part of the screen, stores a reference to it in the script and makes its buttons call back
 * into the script or a dialog. The dialog components sit on the controller object while their
 * panels hang under the canvas, so a panel can be moved or hidden without touching its component.
 * The controller stays inactive until the tree is complete, and activating it is the last step.
 */
#include "profile/TitleScene.h"

#include <array>
#include <cmath>

#include "ads/AdHelper.h"
#include "art/ArtTextures.h"
#include "art/CardArt.h"
#include "art/Widgets.h"
#include "login/UserSession.h"
#include "platform/core/Button.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/core/TextField.h"
#include "platform/core/Toast.h"
#include "platform/core/UIRootScaler.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/LoginDialog.h"
#include "profile/TitleSceneScript.h"

namespace rummy {

using art::CardPictures;
using art::TablePictures;
using art::Widgets;
using platform::Color;
using platform::Object;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr Color GOLD = Color::rgba8(255, 210, 90);
constexpr Color CREAM = Color::rgba8(255, 246, 220);
// Dialog panels are built at this height, out of view, and start there instead of being inactive.
constexpr float HIDDEN_Y = Dialog::HIDDEN_Y;

// Five cards fanned behind the title: the cards a winning hand might start with.
void buildCardFan(Object& parent) {
  // The cards lie on a circle of radius 420 whose centre is 420 below this object, so the middle
  // card sits exactly at the fan's own position.
  Object& fan = parent.addChild("cardFan");
  fan.setLocalPosition({0, 262, 0});
  const std::array<const char*, 5> codes{"a,s, 0", "k,h, 0", "0,0,0", "q,c, 0", "j,d, 0"};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The middle index 2 gets 0 degrees and its neighbours are 13 apart: -26, -13, 0, 13, 26.
    // Another number of cards needs another middle than 2.
    float degrees = (static_cast<float>(i) - 2.0f) * 13.0f;
    float radians = degrees * 3.14159265f / 180.0f;
    Object& card = fan.addChild("card" + std::to_string(i));
    // Subtracting the radius brings the top of the circle back to y 0. For the last card, at 26
    // degrees, this gives about x 184 and y -42, so the outer cards sit lower than the middle one.
    card.setLocalPosition({std::sin(radians) * 420.0f, std::cos(radians) * 420.0f - 420.0f, 0});
    card.setLocalRotation({0, 0, -degrees});
    card.setLocalScale(1.05f);
    // The result is dereferenced directly, so each code in the array has to be one that
    // `Card::fromCode` can parse.
    art::CardArt::buildFace(card, *Card::fromCode(codes[i]));
    card.setBlocksRaycasts(false);
  }
}

// The script's `updateLocalPlayerInfo` finds the labels and the picture by path: "namebg/name",
// "scorebg/score" and "profileMask/profile". Renaming or moving one of these objects means
// changing those paths too, since an object that isn't found is skipped without a message.
void buildLocalProfile(Object& parent, TitleSceneScript& script) {
  Object& profile = parent.addChild("LocalPlayerProfile");
  profile.setLocalPosition({-700, 430, 0});
  Widgets::picture(profile, "panel", TablePictures::SEAT_PANEL, {420, 150}, {60, 0, 0});
  Object& mask = profile.addChild("profileMask");
  mask.setLocalPosition({-110, 0, 0});
  mask.setSize({124, 124});
  // The first stock picture is only a start value; the script replaces it once it has read the
  // stored index or the user's own picture.
  Object& picture = Widgets::picture(mask, "profile",
                                     TablePictures::avatar(Constants::PROFILE_TO_AVATAR_MAP[0]), {124, 124});
  // The frame is larger than the picture and covers it, 140 against 124, so it must let the
  // pointer through for taps to reach the picture's button.
  Widgets::picture(mask, "frame", TablePictures::PICTURE_FRAME, {140, 140}).setBlocksRaycasts(false);
  // Tapping the picture opens the picker.
  picture.addComponent<platform::Button>().onClick.add([&script] { script.showProfilePickerDialog(); });
  script.mProfilePic = &picture;

  Object& nameBg = profile.addChild("namebg");
  nameBg.setLocalPosition({90, 26, 0});
  nameBg.setSize({230, 50});
  auto& name = Widgets::label(nameBg, "name", "YOU", 38, CREAM, {230, 50});
  name.getComponent<platform::Text>()->align = platform::TextAlign::Left;

  Object& scoreBg = profile.addChild("scorebg");
  scoreBg.setLocalPosition({90, -30, 0});
  scoreBg.setSize({230, 46});
  auto& score = Widgets::label(scoreBg, "score", "$ 0", 34, GOLD, {230, 46});
  score.getComponent<platform::Text>()->align = platform::TextAlign::Left;
  script.mLocalPlayerProfile = &profile;

  Object& login = Widgets::button(parent, "LoginButton", "LOGIN", TablePictures::BUTTON_BLUE, {300, 92},
                                  {-640, 300, 0}, [&script] { script.onPlayViaFacebook(); });
  script.mFbTitle = login.findChild("label");
}

// The video button: a film icon that wobbles, and what it pays.
void buildRewardsButton(Object& parent, TitleSceneScript& script) {
  Object& button = Widgets::button(parent, "RewardsButton", "", TablePictures::BUTTON_ORANGE, {340, 104},
                                   {720, 300, 0}, [&script] { script.showReward(); });
  // The caption is drawn by two objects, the text and its shadow, so text, size and position have
  // to change on both.
  for (const char* name : {"label", "label_shadow"}) {
    Object* caption = button.findChild(name);
    caption->getComponent<platform::Text>()->setText("+500 FREE");
    caption->getComponent<platform::Text>()->fontSize = 38;  // beside the icon, inside the button
    // Adding to each object's own position, rather than setting one, keeps the shadow's offset
    // from the text. The shift of 40 makes room for the icon, which covers x -151 to -73.
    caption->setLocalPosition(caption->localPosition() + Vec3{40, 0, 0});
  }
  // The play sign is a child of this panel, so it turns with the icon when the script wobbles
  // `mVideoImage`.
  Object& icon = Widgets::panel(button, "videoIcon", Color::rgba8(200, 30, 40), {78, 62}, {-112, 4, 0}, 12);
  icon.setBlocksRaycasts(false);
  Widgets::label(icon, "play", "\xE2\x96\xB6", 40, platform::colors::WHITE, {78, 62}, {4, 0, 0});
  script.mVideoImage = &icon;
  script.mRewardsButton = &button;
  // Hidden until a video is ready: the script shows the button in `onEnable` if one is already
  // loaded, otherwise in `onRewardAdLoaded`.
  button.setActive(false);
}

void buildBalance(Object& parent, TitleSceneScript& script) {
  Object& balance = parent.addChild("Balance");
  balance.setLocalPosition({720, 430, 0});
  Widgets::picture(balance, "panel", TablePictures::SEAT_PANEL, {340, 110});
  Widgets::picture(balance, "coin", TablePictures::COIN, {78, 78}, {-118, 0, 0});
  // The amount is a placeholder that `showBalance` overwrites when the script starts.
  Object& coins = Widgets::label(balance, "coinText", "$5000", 52, GOLD, {220, 70}, {30, 0, 0});
  script.mCoinText = &coins;
}

// Makes a panel that is parked at `HIDDEN_Y` from the start. Callers fetch its heading with
// `findChild("title")` to hand it to their dialog component.
Object& buildDialogPanel(Object& parent, std::string name, Vec2 size, const std::string& title) {
  Object& panel = Widgets::dialogPanel(parent, std::move(name), size, title);
  panel.setLocalPosition({0, HIDDEN_Y, 0});
  return panel;
}

// The component goes on the controller, where the script's `start` also looks for it if the
// reference was not set. The message is fixed here because the script opens this dialog from
// `showNoNetwork`.
void buildInfoDialog(Object& parent, Object& controller, TitleSceneScript& script) {
  auto& dialog = controller.addComponent<ResultDialog>();
  Object& panel = buildDialogPanel(parent, "InfoDialog", {900, 540}, "NO INTERNET");
  Object& message = Widgets::label(panel, "message",
                                   "Online tables, playing with friends and logging in need the internet. "
                                   "Check your Wi-Fi or mobile data and try again. PLAY works offline.",
                                   38, CREAM, {780, 240}, {0, 20, 0});
  message.getComponent<platform::Text>()->wrap = true;
  // OK goes through the script and not straight to the dialog, because the dimmed background has
  // to go away together with the panel.
  Widgets::button(panel, "ok", "OK", TablePictures::BUTTON_GREEN, {260, 92}, {0, -180, 0},
                  [&script] { script.onInfoDialogOK(); });
  dialog.mDialog = &panel;
  dialog.mTitle = panel.findChild("title");
  dialog.mMessage = &message;
  script.mResultDialog = &dialog;
}

// Fills two lists in one loop, the picker's objects and the script's sprites, both in the order of
// `PROFILE_TO_AVATAR_MAP`. One index therefore means the same picture in the picker, in the script
// and in the settings store; reordering the map changes what stored indexes show.
void buildPicturePicker(Object& parent, Object& controller, TitleSceneScript& script) {
  auto& picker = controller.addComponent<ProfilePickerDialog>();
  Object& panel = buildDialogPanel(parent, "ProfilePicker", {1100, 560}, "CHOOSE YOUR PICTURE");
  const auto& avatars = Constants::PROFILE_TO_AVATAR_MAP;
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    // Centres a row of six: index 0 lands at x -412.5 and index 5 at 412.5. The 2.5 is half of the
    // last index and has to follow the size of the map.
    float x = (static_cast<float>(i) - 2.5f) * 165.0f;
    Object& choice = panel.addChild("picture" + std::to_string(i));
    choice.setLocalPosition({x, 20, 0});
    choice.setSize({150, 150});
    // The glow is made before the face and starts inactive, so no picture looks chosen until the
    // picker is opened.
    Widgets::picture(choice, "selected", TablePictures::GLOW, {210, 210}).setActive(false);
    Object& face = Widgets::picture(choice, "face", TablePictures::avatar(avatars[i]), {140, 140});
    Widgets::picture(choice, "frame", TablePictures::PICTURE_FRAME, {154, 154}).setBlocksRaycasts(false);
    Widgets::label(choice, "name", std::string(Constants::PROFILE_TO_NAME_MAP[i]), 30, CREAM, {150, 40},
                   {0, -100, 0});
    // Captured by value below, since the loop variable is gone by the time the button is tapped.
    int index = static_cast<int>(i);
    face.addComponent<platform::Button>().onClick.add(
        [&script, index] { script.onProfilePictureSelected(index); });
    picker.mPictures.push_back(&choice);
    script.mProfilePics.push_back(art::ArtTextures::sprite(TablePictures::avatar(avatars[i])));
  }
  Widgets::button(panel, "ok", "OK", TablePictures::BUTTON_GREEN, {260, 92}, {0, -200, 0},
                  [&script] { script.hideProfilePicker(); });
  picker.mDialog = &panel;
  picker.mTitle = panel.findChild("title");
  script.mProfilePicker = &picker;
}

void buildSeatChooser(Object& parent, Object& controller, TitleSceneScript& script) {
  auto& chooser = controller.addComponent<ChoosePlayersDialog>();
  Object& panel = buildDialogPanel(parent, "ChoosePlayers", {1000, 480}, "HOW MANY SEATS?");
  // Three buttons at x -310, 0 and 310. Each is 280 wide, which leaves gaps of 30 and keeps the
  // row within the panel's 1000.
  for (int players = 2; players <= 4; ++players) {
    Object& button = Widgets::button(panel, "players" + std::to_string(players),
                                     std::to_string(players) + " PLAYERS", TablePictures::BUTTON_GREEN,
                                     {280, 120}, {static_cast<float>(players - 3) * 310.0f, 10, 0},
                                     [&script, players] { script.onPlayersChosen(players); });
    // The caption at the button's usual size is wider than the button.
    for (const char* caption : {"label", "label_shadow"})
      button.findChild(caption)->getComponent<platform::Text>()->fontSize = 38;
  }
  // Cancelling leaves the seat numbers in the script's values as they were; only `onPlayersChosen`
  // changes them.
  Widgets::button(panel, "close", "CANCEL", TablePictures::BUTTON_GREY, {260, 88}, {0, -160, 0},
                  [&script, &chooser] {
                    chooser.close();
                    // Read when the button is tapped, not while building, so it doesn't matter
                    // that the captured script gets its other references later.
                    if (script.mDialogBG) script.mDialogBG->setActive(false);
                  });
  chooser.mDialog = &panel;
  chooser.mTitle = panel.findChild("title");
  script.mChoosePlayerDialog = &chooser;
}

// Builds both faces of the login dialog in one panel: the name row and the large device code share
// the middle, and the code starts hidden. Title and message change with what the login asks for,
// so the message is left empty here.
void buildLoginDialog(Object& parent, Object& controller, TitleSceneScript& script, Object& background) {
  auto& dialog = controller.addComponent<LoginDialog>();
  Object& panel = buildDialogPanel(parent, "LoginDialog", {1000, 560}, "LOG IN");
  Object& message = Widgets::label(panel, "message", "", 36, CREAM, {860, 110}, {0, 120, 0});
  message.getComponent<platform::Text>()->wrap = true;

  Object& nameRow = Widgets::panel(panel, "nameRow", Color::rgba8(250, 246, 236), {640, 90}, {0, 10, 0}, 14);
  Object& name = Widgets::label(nameRow, "nameField", "", 44, Color::rgba8(40, 40, 40), {600, 80});
  name.getComponent<platform::Text>()->align = platform::TextAlign::Left;
  // Makes the text a target for the pointer, so that a tap on it can reach the text field on the
  // same object.
  name.getComponent<platform::Text>()->raycastTarget = true;
  auto& field = name.addComponent<platform::TextField>();
  // Longer than the screen shows: a name of 40 characters is accepted, and `DisplayName` cuts it
  // to its first 14 and "..." on the profile panel.
  field.maxLength = 40;
  field.placeholder = "First name";
  // Submitting from the field takes the same path as the OK button.
  field.onSubmit.add([&dialog](const std::string&) { dialog.onOk(); });

  Object& code = Widgets::shadowedLabel(panel, "code", "", 96, GOLD, {860, 130}, {0, 0, 0}, 4);
  Object* codeShadow = panel.findChild("code_shadow");
  // The shadow is made as the label's sibling. As its child it is hidden and shown with the label,
  // so the one `setActive` on the code below is enough for both.
  codeShadow->setParent(&code, false);
  // Set after the move, because the position now counts from the label and no longer from the
  // panel.
  codeShadow->setLocalPosition({4, -4, 0});
  code.setActive(false);

  Object& ok = Widgets::button(panel, "ok", "OK", TablePictures::BUTTON_GREEN, {260, 92}, {-160, -180, 0},
                               [&dialog] { dialog.onOk(); });
  Widgets::button(panel, "cancel", "CANCEL", TablePictures::BUTTON_GREY, {260, 92}, {160, -180, 0},
                  [&dialog] { dialog.onCancel(); });
  dialog.mDialog = &panel;
  dialog.mTitle = panel.findChild("title");
  dialog.mMessage = &message;
  dialog.mNameRow = &nameRow;
  dialog.mNameField = &name;
  dialog.mCodeLabel = &code;
  dialog.mOkButton = &ok;
  // The dialog gets the dimmed background itself: `CallFBLogin` does not show it, and the script's
  // `onBack` returns after `onCancel` without hiding it.
  dialog.mBackground = &background;
  script.mLoginDialog = &dialog;
}

// The script's `hintSequence` looks for the `Toast` and the `FadeGroup` on this very object, so
// both belong here and not on the bubble or the label.
void buildHintToast(Object& parent, TitleSceneScript& script) {
  Object& hint = parent.addChild("HintToast");
  hint.setLocalPosition({0, -430, 0});
  Object& bubble = Widgets::picture(hint, "bubble", TablePictures::HINT_BUBBLE, {400, 96});
  Object& label = Widgets::label(hint, "label", "", 36, platform::colors::WHITE, {}, {});
  auto& toast = hint.addComponent<platform::Toast>();
  toast.mSprite = bubble.getComponent<platform::Image>();
  toast.mLabel = label.getComponent<platform::Text>();
  hint.addComponent<platform::FadeGroup>();
  hint.setActive(false);
  script.mHintToast = &hint;
}

// Starts hidden. `hideProgress` takes it down, and each refresh of the local profile panel calls
// that.
void buildProgressDialog(Object& parent, TitleSceneScript& script) {
  Object& progress = parent.addChild("ProgressDialog");
  Widgets::picture(progress, "bg", TablePictures::HINT_BUBBLE, {620, 140});
  Widgets::picture(progress, "spinner", TablePictures::SPINNER, {80, 80}, {-230, 0, 0});
  Widgets::label(progress, "msg", "Please wait...", 36, platform::colors::WHITE, {440, 60}, {40, 0, 0});
  progress.setActive(false);
  script.mProgressDlg = &progress;
}

}  // namespace

void TitleScene::build(platform::Engine& engine) {
  // The run's single services are made with the first scene and survive the others.
  login::UserSession::start(engine);
  // Made before the script is enabled, as its `onEnable` asks the ad helper whether a video is
  // already loaded.
  ads::AdHelper::ensureCreated(engine);

  Object& root = engine.createObject("Canvas");
  root.addComponent<platform::UIRootScaler>();
  // Wide enough to fill any window the letterboxing leaves uncovered.
  Widgets::picture(root, "Background", TablePictures::TITLE_BACKDROP, {3200, 1800});

  // The button callbacks capture the script by reference, so the controller that carries it shares
  // the canvas with them and belongs to the same tree.
  Object& controller = root.addChild(std::string(CONTROLLER));
  // Enabled once the whole scene is built, as a loaded scene enables its objects: the script's onEnable
  // then finds the video button and the labels it shows (a video already loaded on coming back).
  controller.setActive(false);
  auto& script = controller.addComponent<TitleSceneScript>();

  buildCardFan(root);
  Widgets::shadowedLabel(root, "Title", "RUMMY", 190, GOLD, {1200, 200}, {0, 10, 0}, 7);
  Widgets::label(root, "Subtitle", "13 CARDS  \xC2\xB7  2 PACKS  \xC2\xB7  JOKERS WILD", 38, CREAM,
                 {1200, 50}, {0, -95, 0});
  buildLocalProfile(root, script);
  buildBalance(root, script);
  buildRewardsButton(root, script);
  Widgets::button(root, "PlayButton", "PLAY", TablePictures::BUTTON_GREEN, {460, 150}, {0, -260, 0},
                  [&script] { script.onPlayAsGuest(); });
  Widgets::label(root, "PlayHint", "offline, against three computer players", 30, CREAM, {520, 44},
                 {0, -370, 0});
  Widgets::button(root, "PlayOnlineButton", "PLAY ONLINE", TablePictures::BUTTON_BLUE, {520, 124},
                  {-600, -260, 0}, [&script] { script.onPlayMultiplayer(); });
  Widgets::label(root, "PlayOnlineHint", "2, 3 or 4 seats at an online table", 30, CREAM, {560, 44},
                 {-600, -370, 0});
  Widgets::button(root, "PlayWithFriendsButton", "WITH FRIENDS", TablePictures::BUTTON_ORANGE, {520, 124},
                  {600, -260, 0}, [&script] { script.onPlayWithFriends(); });
  Widgets::label(root, "PlayWithFriendsHint", "a private table with a room code", 30, CREAM, {560, 44},
                 {600, -370, 0});
  buildHintToast(root, script);

  // Made before the dialogs, since `buildLoginDialog` takes a reference to it. It is larger than
  // the backdrop, 4000 by 3000 against 3200 by 1800, so no edge stays undimmed.
  Object& background = Widgets::panel(root, "DialogBG", Color{0, 0, 0, 0.62f}, {4000, 3000});
  background.setActive(false);
  script.mDialogBG = &background;
  buildInfoDialog(root, controller, script);
  buildPicturePicker(root, controller, script);
  buildSeatChooser(root, controller, script);
  buildLoginDialog(root, controller, script, background);
  buildProgressDialog(root, script);
  controller.setActive(true);
}

}  // namespace rummy
