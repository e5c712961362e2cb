/*
 * Runs the login prompt as one panel with two layouts, name entry and device code. The stored
 * callback tells whether a name is awaited: askFirstName sets it, onOk uses it up, and the other
 * ways out clear it, which turns a late OK into nothing.
 */
#include "profile/LoginDialog.h"

#include "platform/core/Button.h"
#include "platform/core/TextField.h"

namespace rummy {

using platform::Object;

void LoginDialog::open(std::string_view title, std::string_view message, bool askingName) {
  setLabel(mTitle, title);
  setLabel(mMessage, message);
  if (mNameRow) mNameRow->setActive(askingName);
  if (mOkButton) mOkButton->setActive(askingName);
  if (mCodeLabel) mCodeLabel->setActive(!askingName);
  if (mBackground) mBackground->setActive(true);
  Dialog::show();
}

void LoginDialog::askFirstName(std::function<void(const std::string&)> submitted) {
  mSubmitted = std::move(submitted);
  open("LOG IN", "Your first name, as the other players will see it:", true);
  if (Object* field = mNameField.get()) {
    auto* input = field->getComponent<platform::TextField>();
    input->setFocused(true);
  }
  // onOk disables the button when it submits, so each new prompt has to enable it again.
  if (Object* ok = mOkButton.get()) ok->getComponent<platform::Button>()->setInteractable(true);
}

void LoginDialog::showDeviceCode(const std::string& userCode, const std::string& address) {
  mSubmitted = nullptr;
  setLabel(mCodeLabel, userCode);
  open("LOG IN WITH FACEBOOK",
       "On your phone or computer, go to " + address + " and enter this code:", false);
}

void LoginDialog::onOk() {
  if (!mSubmitted) return;
  Object* field = mNameField.get();
  const std::string name = field ? field->getComponent<platform::TextField>()->value() : std::string();
  // A name that is empty or only spaces keeps the callback, so the user can correct it and press
  // OK again.
  if (name.find_first_not_of(' ') == std::string::npos) {
    setLabel(mMessage, "Please type your first name first.");
    return;
  }
  setLabel(mMessage, "Logging in...");
  if (Object* ok = mOkButton.get()) ok->getComponent<platform::Button>()->setInteractable(false);
  // Only one answer per prompt: a second OK while the first is on its way does nothing.
  auto submitted = std::move(mSubmitted);
  // Cleared before the call, not after, so that a callback which asks for a name again does not
  // lose the new one.
  mSubmitted = nullptr;
  submitted(name);
}

void LoginDialog::onCancel() {
  mSubmitted = nullptr;
  // A login under way is ended through the login object; the prompt closes itself directly only
  // when none is running.
  if (auto* login = login::SocialLogin::myInstance.get(); login && login->loggingIn())
    login->cancelLogIn();
  else
    closePrompt();
}

void LoginDialog::closePrompt() {
  mSubmitted = nullptr;
  if (Object* field = mNameField.get()) field->getComponent<platform::TextField>()->setFocused(false);
  if (mBackground) mBackground->setActive(false);
  Dialog::hide();
}

}  // namespace rummy
