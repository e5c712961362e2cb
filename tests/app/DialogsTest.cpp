// The dialog family in virtual time: slides, titles in capitals, the background switched by the dialogs
// that own it, the buttons' calls into the table, the join button's five characters and the picker's mark.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Button.h"
#include "platform/core/Engine.h"
#include "platform/core/Text.h"
#include "profile/Dialogs.h"

namespace rummy {
namespace {

using platform::Object;

// Stands in for the table controller: records what the dialogs ask of it.
class RecordingHost : public platform::Component, public RoomDialogHost {
 public:
  // Set by the fixture; the object belongs to the engine, and the dialogs reach it through
  // dialogBackground().
  Object* background = nullptr;
  // Calls in the order they came, with any argument folded into the string, so one comparison
  // checks what was asked, with which values and in which order.
  std::vector<std::string> calls;

  Object* dialogBackground() override { return background; }
  void quitApp() override { calls.push_back("quitApp"); }
  void setCreateRoom(bool create) override { calls.push_back(create ? "create=true" : "create=false"); }
  void onChooseCreate() override { calls.push_back("onChooseCreate"); }
  void onJoinRoom() override { calls.push_back("onJoinRoom"); }
  void joinRoom(const std::string& code) override { calls.push_back("joinRoom " + code); }
  void shareRoomCode() override { calls.push_back("shareRoomCode"); }
  void hidePlayers() override { calls.push_back("hidePlayers"); }
  void showProgress(const std::string& text) override { calls.push_back("progress " + text); }
};

// Steps the engine in virtual frames of 1/60 s.
struct VirtualClock {
  platform::Engine& engine;
  void stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine.step(1.0 / 60.0);
  }
  // Adding 0.5 rounds to the nearest whole frame, so a product just under a whole number does not
  // lose one: 0.35 s gives 21.5, cut to 21 frames.
  void runFor(double seconds) { stepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
};

// Builds a controller carrying the recording host, as the table has, and dialogs beside it on the
// same object. Time moves only when a test steps it through run, so the slides are checked at
// exact frames.
class DialogsTest : public ::testing::Test {
 protected:
  platform::Engine engine;
  // Holds a reference to engine, so it has to be declared after it.
  VirtualClock run{engine};
  Object* controller = nullptr;
  RecordingHost* host = nullptr;

  void SetUp() override {
    controller = &engine.createObject("controller");
    host = &controller->addComponent<RecordingHost>();
    host->background = &engine.createObject("dialogBG");
    // Starts off, so finding it active later proves that a dialog switched it on.
    host->background->setActive(false);
  }

  // A dialog on the controller with a panel off screen and its labels.
  template <class D>
  D& makeDialog(float hiddenY = Dialog::HIDDEN_Y) {
    // The panel and labels are wired by hand before the first frame, because start() runs in that
    // frame. The host must already be on the controller by then, which SetUp sees to.
    D& dialog = controller->addComponent<D>();
    Object& panel = engine.createObject("panel");
    panel.setLocalPosition({0, hiddenY, 0});
    dialog.mDialog = &panel;
    dialog.mTitle = &panel.addChild("title");
    dialog.mTitle->template addComponent<platform::Text>();
    dialog.mMessage = &panel.addChild("message");
    dialog.mMessage->template addComponent<platform::Text>();
    run.stepFrames(1);  // start(): the dialog finds the host
    return dialog;
  }
  static std::string text(platform::Ref<Object>& o) { return o->getComponent<platform::Text>()->text; }
};

TEST_F(DialogsTest, InformationDialogSlidesInWithItsTitleInCapitalsAndOutAgain) {
  auto& dialog = makeDialog<ResultDialog>();
  dialog.show("Wrong Show", "You declared a wrong show, you lose $80");
  EXPECT_TRUE(dialog.isShowing);
  EXPECT_TRUE(host->background->activeSelf());
  EXPECT_EQ(text(dialog.mTitle), "WRONG SHOW");
  EXPECT_EQ(text(dialog.mMessage), "You declared a wrong show, you lose $80");
  run.runFor(0.15);
  // Nine frames in, the panel must be strictly between its parked place at 1000 and the middle at
  // 0, which rules out a jump. Twelve more frames make 0.35 s, by which time it has to rest
  // exactly at 0.
  float halfway = dialog.mDialog->localPosition().y;
  EXPECT_GT(halfway, 1.0f);
  EXPECT_LT(halfway, 999.0f);
  run.runFor(0.2);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, 0, 0}));

  dialog.onOk();
  EXPECT_FALSE(dialog.isShowing);
  EXPECT_FALSE(host->background->activeSelf());
  run.runFor(0.35);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, 1000, 0}));
  EXPECT_TRUE(dialog.mDialog->activeSelf());  // stays active off screen

  // Hidden again before the slide in ended: the newer slide wins and ends off screen.
  dialog.show("Left Table", "You left table");
  // Six frames in, the slide in is still under way when hide() starts the slide out. The 0.5 s
  // after it outlasts both, so a first slide that kept moving the panel would show in the final
  // position.
  run.runFor(0.1);
  dialog.hide();
  run.runFor(0.5);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, 1000, 0}));
  EXPECT_EQ(text(dialog.mTitle), "LEFT TABLE");
}

// Also shows that onNo() asks nothing of the host, while onYes() closes the dialog and makes the
// single quitApp call.
TEST_F(DialogsTest, QuitDialogHidesHigherAndQuitsOnlyOnYes) {
  auto& dialog = makeDialog<QuitDialog>(QuitDialog::QUIT_HIDDEN_Y);
  dialog.show();
  EXPECT_TRUE(host->background->activeSelf());
  run.runFor(0.35);
  dialog.onNo();
  run.runFor(0.35);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, 1500, 0}));
  EXPECT_FALSE(host->background->activeSelf());
  EXPECT_TRUE(host->calls.empty());
  dialog.show();
  dialog.onYes();
  EXPECT_FALSE(dialog.isShowing);
  EXPECT_EQ(host->calls, std::vector<std::string>{"quitApp"});
}

TEST_F(DialogsTest, PrivateTableAndShareDialogsForwardToTheTable) {
  auto& privateTable = makeDialog<PrivateTableDialog>();
  privateTable.show();
  privateTable.onCreateRoom();
  EXPECT_FALSE(privateTable.isShowing);
  privateTable.show();
  privateTable.onJoinRoom();
  // Choosing to join leaves the background on, unlike onNo() or onOk() in the tests above.
  EXPECT_TRUE(host->background->activeSelf());
  // Order matters here: the create flag is set before the host is told of the choice, so the host
  // can already rely on it.
  EXPECT_EQ(host->calls,
            (std::vector<std::string>{"create=true", "onChooseCreate", "create=false", "onJoinRoom"}));

  host->calls.clear();
  auto& share = makeDialog<ShareRoomCodeDialog>();
  // The title argument does not reach the label, which stays empty, and the code is put into the
  // message behind a fixed prefix.
  share.show("ignored", "48213");
  EXPECT_EQ(text(share.mMessage), "ROOM CODE: 48213");
  EXPECT_EQ(text(share.mTitle), "");
  share.onShare();
  share.onJoinRoom();
  EXPECT_FALSE(share.isShowing);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"shareRoomCode", "progress Waiting for your friend..."}));
}

TEST_F(DialogsTest, JoinButtonNeedsFiveCharactersAndJoiningUsesTheTypedCode) {
  auto& join = makeDialog<JoinRoomDialog>();
  Object& button = engine.createObject("join");
  button.addComponent<platform::Button>();
  join.mJoinRoomBtn = &button;
  join.mRoomCodeText = &engine.createObject("input");
  auto& typed = join.mRoomCodeText->addComponent<platform::Text>();
  auto* joinButton = button.getComponent<platform::Button>();

  join.show();
  // show() itself turns the button off, before anything has been typed.
  EXPECT_FALSE(joinButton->interactable());
  EXPECT_TRUE(host->background->activeSelf());
  for (const char* value : {"1", "12", "123", "1234"}) {
    join.onInputValueChanged(value);
    EXPECT_FALSE(joinButton->interactable()) << value;
  }
  join.onInputValueChanged("12345");
  EXPECT_TRUE(joinButton->interactable());
  // Deleting a character has to turn the button off again, so the length is judged on each change
  // and not just once.
  join.onInputValueChanged("1234");
  EXPECT_FALSE(joinButton->interactable());

  // The last value reported to onInputValueChanged was "1234", so getting 90210 shows that onOk()
  // reads the text object instead.
  typed.setText("90210");
  join.onOk();
  // mRoomCode is static, so the code outlives this dialog and this test.
  EXPECT_EQ(JoinRoomDialog::mRoomCode, "90210");
  EXPECT_FALSE(join.isShowing);
  EXPECT_FALSE(host->background->activeSelf());
  EXPECT_EQ(host->calls, (std::vector<std::string>{"joinRoom 90210", "hidePlayers",
                                                   "progress Joining room. Please wait..."}));
}

// The title object carries no host, and neither dialog here is given title or message labels, so
// both must cope with those being absent.
TEST_F(DialogsTest, PickerMarksExactlyTheChosenPictureAndDialogsWorkWithoutATable) {
  Object& titleController = engine.createObject("title");
  auto& picker = titleController.addComponent<ProfilePickerDialog>();
  picker.mDialog = &engine.createObject("pickerPanel");
  for (int i = 0; i < 6; ++i) {
    Object& picture = engine.createObject("picture" + std::to_string(i));
    // The mark is looked up by this child's name, and each picture needs one before show() is
    // called.
    picture.addChild("selected");
    picker.mPictures.push_back(&picture);
  }
  auto& info = titleController.addComponent<ResultDialog>();
  info.mDialog = &engine.createObject("infoPanel");
  run.stepFrames(1);

  // Lists the indices of the pictures whose mark is on, so a comparison fails for a missing mark
  // as well as for an extra one.
  auto marked = [&] {
    std::vector<int> on;
    for (int i = 0; i < 6; ++i)
      if (picker.mPictures[i]->findChild("selected")->activeSelf()) on.push_back(i);
    return on;
  };
  picker.show(4);
  EXPECT_EQ(marked(), std::vector<int>{4});
  picker.selectPic(1);
  EXPECT_EQ(marked(), std::vector<int>{1});
  picker.selectPic(9);  // outside the pictures: nothing marked, nothing breaks
  EXPECT_TRUE(marked().empty());

  // The title screen has no table controller: the information dialog shows with the scene's texts.
  info.show();
  EXPECT_TRUE(info.isShowing);
  // The table's background belongs to the host on the other controller, so a dialog on the title
  // object must leave it alone.
  EXPECT_FALSE(host->background->activeSelf());
  info.hide();
  EXPECT_FALSE(info.isShowing);
}

// A tablet's canvas is 1440 units tall: a 600-unit panel parked at 1000 would show its lower 20 units.
TEST_F(DialogsTest, ATallPanelWaitsOutOfSightOnATabletAndAtTheUsualPlaceOnAPhone) {
  auto& dialog = makeDialog<ShareRoomCodeDialog>();
  dialog.mDialog->setSize({1000, 600});
  // Half the 1440 canvas plus half the 600 panel puts the panel's lower edge level with the top of
  // the screen; the clearance lifts it beyond that.
  const float tabletParked = 720 + 300 + Dialog::PARKED_CLEARANCE;
  engine.canvas().setReferenceResolution({1920, 1440});
  // The new canvas height takes effect in a frame, so the panel moves without show() or hide()
  // being called.
  run.stepFrames(1);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, tabletParked, 0})) << "moved up while hidden";

  dialog.show("", "48213");
  run.runFor(0.35);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, 0, 0})) << "a shown panel stays";
  dialog.hide();
  run.runFor(0.35);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, tabletParked, 0}));

  // Back to a phone's shape, and a short panel on a tablet: the usual place.
  engine.canvas().setReferenceResolution({1920, 1080});
  run.stepFrames(1);
  EXPECT_EQ(dialog.mDialog->localPosition(), (platform::Vec3{0, Dialog::HIDDEN_Y, 0}));
  auto& info = makeDialog<ResultDialog>();
  // Half of 1440 plus half of 400 is 920, below the usual 1000, so this short panel is already out
  // of sight there and is not moved up.
  info.mDialog->setSize({900, 400});
  engine.canvas().setReferenceResolution({1920, 1440});
  run.stepFrames(1);
  EXPECT_EQ(info.mDialog->localPosition(), (platform::Vec3{0, Dialog::HIDDEN_Y, 0}));
}

}  // namespace
}  // namespace rummy
