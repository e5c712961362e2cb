/*
 * Slides panels in and out and passes their buttons on to the controller on the same object.
 * Dialog holds the shared part: show() and hide() set isShowing and start a slide, and update()
 * corrects the resting place of a hidden panel. The derived dialogs add background, labels and
 * focus around those two calls. show() and hide() are not virtual, so a call through a Dialog
 * pointer skips these additions. Without a host the background and the forwarding are left out,
 * but the panels still move.
 */
#include "profile/Dialogs.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Button.h"
#include "platform/core/Engine.h"
#include "platform/core/Text.h"
#include "platform/core/TextField.h"
#include "platform/core/Tween.h"

namespace rummy {

using platform::Object;
using platform::Ref;
using platform::Vec3;

// ---- the family --------------------------------------------------------------------------------------

void Dialog::start() {
  // Only the table controller implements the host; on the title scene there is none.
  if (!mGameComp) mGameComp = dynamic_cast<DialogHost*>(object().getComponent<DialogHost>());
}

void Dialog::show() {
  // Without a panel isShowing stays false, so the dialog never counts as open.
  Object* panel = mDialog.get();
  if (!panel) return;
  panel->setActive(true);
  isShowing = true;
  slideTo(0);
}

void Dialog::hide() {
  isShowing = false;
  slideTo(parkedY());
}

// A slide in progress is left to finish; only a panel at rest is corrected, for example after the
// canvas has changed shape.
void Dialog::update() {
  Object* panel = mDialog.get();
  if (!panel || isShowing || mSlide.isRunning()) return;
  Vec3 position = panel->localPosition();
  const float parked = parkedY();
  // Only a panel that waits at or above its hiding place moves: one placed on screen stays.
  if (position.y < hiddenY() || position.y == parked) return;
  position.y = parked;
  panel->setLocalPosition(position);
}

// Positions are measured from the centre. A panel 600 high on a canvas 1920 high needs 960 + 300 +
// 20 = 1280, which beats the usual 1000; on one 1080 high the sum is 860 and 1000 stands.
float Dialog::parkedY() const {
  const Object* panel = mDialog.get();
  const float lowerEdge = panel ? panel->size().y * panel->localScale().y / 2 : 0;
  return std::max(hiddenY(), engine().canvas().referenceResolution().y / 2 + lowerEdge + PARKED_CLEARANCE);
}

void Dialog::slideTo(float y) {
  Object* panel = mDialog.get();
  if (!panel) return;
  // Two slides at once would both write the panel's position, so the old one ends first.
  mSlide.kill();
  mSlide = platform::tweenMoveLocal(*panel, {0, y, 0}, SLIDE_SECONDS);
}

void Dialog::showBackground(bool visible) {
  if (!mGameComp) return;
  if (Object* background = mGameComp->dialogBackground()) background->setActive(visible);
}

// Does nothing when the object is gone or has no Text, so a dialog may leave a label unset.
void Dialog::setLabel(Ref<Object>& label, std::string_view text) {
  if (Object* o = label.get())
    if (auto* t = o->getComponent<platform::Text>()) t->setText(std::string(text));
}

// ---- information -------------------------------------------------------------------------------------

void ResultDialog::show(std::string_view title, std::string_view message) {
  showBackground(true);
  std::string upper(title);
  // Works byte by byte. The unsigned char matters: toupper is undefined for negative values, which
  // bytes above 127 can be as plain char.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  setLabel(mTitle, upper);
  setLabel(mMessage, message);
  Dialog::show();
}

void ResultDialog::hide() {
  Dialog::hide();
  // The background goes at once, while the panel is still sliding out.
  showBackground(false);
}

// ---- quit --------------------------------------------------------------------------------------------

void QuitDialog::show() {
  showBackground(true);
  Dialog::show();
}

void QuitDialog::hide() {
  Dialog::hide();
  showBackground(false);
}

void QuitDialog::onYes() {
  hide();
  if (mGameComp) mGameComp->quitApp();
}

// ---- private table -----------------------------------------------------------------------------------

void PrivateTableDialog::onCreateRoom() {
  if (RoomDialogHost* host = roomHost()) {
    // The mode is set before the host is told to go on, so the host can already read it there.
    host->setCreateRoom(true);
    host->onChooseCreate();
  }
  hide();
}

void PrivateTableDialog::onJoinRoom() {
  hide();
  RoomDialogHost* host = roomHost();
  if (!host) return;
  host->setCreateRoom(false);
  host->onJoinRoom();
  // Comes after the host's call, so the background ends up visible whatever the host did to it.
  showBackground(true);
}

// ---- room code entry ---------------------------------------------------------------------------------

platform::TextField* JoinRoomDialog::inputField() const {
  Object* o = mRoomCodeText.get();
  return o ? o->getComponent<platform::TextField>() : nullptr;
}

void JoinRoomDialog::show() {
  showBackground(true);
  // Disabled here explicitly, since an emptied field has no code to join with;
  // onInputValueChanged() enables it from five bytes on.
  if (Object* o = mJoinRoomBtn.get())
    if (auto* button = o->getComponent<platform::Button>()) button->setInteractable(false);
  if (platform::TextField* field = inputField()) {
    field->setValue("");
    field->setFocused(true);
  }
  Dialog::show();
}

void JoinRoomDialog::hide() {
  // Keys typed later (at the table) must not land in a field off screen.
  if (platform::TextField* field = inputField()) field->setFocused(false);
  Dialog::hide();
  showBackground(false);
}

void JoinRoomDialog::onInputValueChanged(std::string_view value) {
  if (Object* o = mJoinRoomBtn.get())
    if (auto* button = o->getComponent<platform::Button>())
      button->setInteractable(value.size() >= CODE_LENGTH);
}

void JoinRoomDialog::onOk() {
  std::string code;
  // The field's value, not its label: a focused field shows a caret after the text.
  if (platform::TextField* field = inputField())
    code = field->value();
  else if (Object* o = mRoomCodeText.get())
    if (auto* t = o->getComponent<platform::Text>()) code = t->text;
  // A second tap during the slide out, or the enter key on a short code.
  if (!isShowing || code.size() < CODE_LENGTH) return;
  // Static, so the code outlives this dialog and is shared by all its instances.
  mRoomCode = code;
  if (RoomDialogHost* host = roomHost()) {
    host->joinRoom(code);
    host->hidePlayers();
    host->showProgress("Joining room. Please wait...");
  }
  hide();
}

// ---- room code display -------------------------------------------------------------------------------

void ShareRoomCodeDialog::show(std::string_view, std::string_view roomCode) {
  setLabel(mMessage, "ROOM CODE: " + std::string(roomCode));
  // Clears what the last share reported, so that it is not read as news about this code.
  showStatus("");
  Dialog::show();
}

void ShareRoomCodeDialog::onShare() {
  if (RoomDialogHost* host = roomHost()) host->shareRoomCode();
}

void ShareRoomCodeDialog::onJoinRoom() {
  if (RoomDialogHost* host = roomHost()) {
    showBackground(true);
    host->showProgress("Waiting for your friend...");
  }
  // The base hide(), which leaves the background alone, so it stays up behind the progress
  // message.
  hide();
}

// ---- picture picker ----------------------------------------------------------------------------------

void ProfilePickerDialog::show(int profileIndex) {
  Dialog::show();
  selectPic(profileIndex);
}

// Clears the mark on every picture before setting one, so at most one is marked; an index outside
// the list leaves none marked.
void ProfilePickerDialog::selectPic(int index) {
  for (auto& picture : mPictures)
    if (Object* p = picture.get())
      if (Object* selected = p->findChild("selected")) selected->setActive(false);
  if (index < 0 || static_cast<std::size_t>(index) >= mPictures.size()) return;
  if (Object* p = mPictures[index].get())
    if (Object* selected = p->findChild("selected")) selected->setActive(true);
}

}  // namespace rummy
