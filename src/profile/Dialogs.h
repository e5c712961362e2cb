#pragma once
// The game's pop-ups: panels that slide in from above (to local (0, 0, 0) in 0.3 s) and slide back out
// (to (0, 1000, 0); the quit dialog to (0, 1500, 0)), staying active off screen. Each lives on the object
// of its scene controller and forwards its buttons to it. The scene builder creates the panel objects and
// binds their buttons to the handlers below.
//
//   ResultDialog         the information dialog: a title in capitals and a message, OK
//   QuitDialog           "quit the table?" yes / no
//   ChoosePlayersDialog  the seat count chooser (its buttons call the controller's onPlayersChosen)
//   PrivateTableDialog   create or join a private table
//   JoinRoomDialog       room code entry; join is enabled from five characters on
//   ShareRoomCodeDialog  shows "ROOM CODE: " and the code, with share and join buttons
//   ProfilePickerDialog  the stock profile pictures, the chosen one marked by its child "selected"

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Tween.h"

namespace rummy::platform {
class TextField;
}

namespace rummy {

// What the table controller offers its dialogs. `GameManager` implements it; a dialog finds it on its own
// object when it starts (absent on the title scene), so the dialogs never depend on the table's classes.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // The dimmed full-screen background behind dialogs (`mDialogBG`), or null.
  virtual platform::Object* dialogBackground() = 0;
  virtual void quitApp() = 0;
};

// What a private table's controller offers the room dialogs (private table, room code entry and share);
// without one on the dialog's object their buttons only close them.
class RoomDialogHost : public DialogHost {
 public:
  // `GameManager.mCreateRoom` = create, then `onChooseCreate()` or `onJoinRoom()`.
  virtual void setCreateRoom(bool create) = 0;
  virtual void onChooseCreate() = 0;
  virtual void onJoinRoom() = 0;
  virtual void joinRoom(const std::string& code) = 0;
  virtual void shareRoomCode() = 0;
  virtual void hidePlayers() = 0;
  virtual void showProgress(const std::string& text) = 0;
};

class Dialog : public platform::Component {
 public:
  static constexpr float SLIDE_SECONDS = 0.3f;
  static constexpr float HIDDEN_Y = 1000.0f;
  // Kept between a parked panel's lower edge and the top of what the canvas shows.
  static constexpr float PARKED_CLEARANCE = 20.0f;

  // Set by the scene builder: the sliding panel and, where the dialog has them, its labels (objects with
  // a `Text`).
  platform::Ref<platform::Object> mDialog;
  platform::Ref<platform::Object> mTitle;
  platform::Ref<platform::Object> mMessage;
  bool isShowing = false;
  DialogHost* mGameComp = nullptr;

  void show();
  void hide();

 protected:
  void start() override;
  // Keeps a hidden panel parked out of sight when the canvas grows taller (a tablet's shape).
  void update() override;
  virtual float hiddenY() const { return HIDDEN_Y; }
  void showBackground(bool visible);
  RoomDialogHost* roomHost() const { return dynamic_cast<RoomDialogHost*>(mGameComp); }
  static void setLabel(platform::Ref<platform::Object>& label, std::string_view text);

 private:
  // `hiddenY()`, or higher where the canvas shows more than a phone's 1080 units and the panel's lower edge
  // would show at the top.
  float parkedY() const;
  void slideTo(float y);
  platform::TweenHandle mSlide;  // a new show or hide restarts the slide
};

class ResultDialog : public Dialog {
 public:
  using Dialog::show;
  // Shows the table's dimmed background first when there is one; the title is shown in upper case.
  void show(std::string_view title, std::string_view message);
  void onOk() { hide(); }
  void hide();
};

class QuitDialog : public Dialog {
 public:
  static constexpr float QUIT_HIDDEN_Y = 1500.0f;
  void show();
  void hide();
  void onYes();
  void onNo() { hide(); }

 protected:
  float hiddenY() const override { return QUIT_HIDDEN_Y; }
};

class ChoosePlayersDialog : public Dialog {
 public:
  void close() { hide(); }
};

class PrivateTableDialog : public Dialog {
 public:
  void onCreateRoom();
  void onJoinRoom();
  void close() { hide(); }
};

class JoinRoomDialog : public Dialog {
 public:
  static inline std::string mRoomCode;  // the last code entered
  static constexpr std::size_t CODE_LENGTH = 5;

  // The input (an object with a `Text`, and a `TextField` where the user types) and the join button (an
  // object with a `Button`).
  platform::Ref<platform::Object> mRoomCodeText;
  platform::Ref<platform::Object> mJoinRoomBtn;

  // Shows the entry empty and focused, the join button disabled.
  void show();
  void hide();
  void onInputValueChanged(std::string_view value);
  // Joins with the typed code; nothing while hidden or with fewer than five characters (the enter key).
  void onOk();
  void close() { hide(); }

 private:
  platform::TextField* inputField() const;
};

class ShareRoomCodeDialog : public Dialog {
 public:
  // A line under the code: what became of the last share (cleared when the dialog shows).
  platform::Ref<platform::Object> mStatus;

  using Dialog::show;
  void show(std::string_view title, std::string_view roomCode);
  void showStatus(std::string_view text) { setLabel(mStatus, text); }
  void onShare();
  void onJoinRoom();
  void close() { hide(); }
};

class ProfilePickerDialog : public Dialog {
 public:
  std::vector<platform::Ref<platform::Object>> mPictures;  // each with a child "selected"

  using Dialog::show;
  void show(int profileIndex);
  void selectPic(int index);
  void onOk() { hide(); }
};

}  // namespace rummy
