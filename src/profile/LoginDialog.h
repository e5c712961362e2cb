#pragma once
// The title screen's login dialog, the prompt the social login shows while it logs a user in: a first
// name field with OK and CANCEL for the local provider, or, for Facebook's device login, the address to
// visit and the code to enter there, with CANCEL. Cancelling (the button or the back key) ends the login
// with nothing changed.

#include <functional>
#include <string>

#include "login/SocialLogin.h"
#include "profile/Dialogs.h"

namespace rummy {

class LoginDialog : public Dialog, public login::LoginPrompt {
 public:
  // Set by the scene builder.
  platform::Ref<platform::Object> mNameRow;    // holds the field
  platform::Ref<platform::Object> mNameField;  // an object with a `TextField`
  platform::Ref<platform::Object> mCodeLabel;  // the device code, large
  platform::Ref<platform::Object> mOkButton;
  platform::Ref<platform::Object> mBackground;  // the dimmed background behind it

  void askFirstName(std::function<void(const std::string&)> submitted) override;
  void showDeviceCode(const std::string& userCode, const std::string& address) override;
  void closePrompt() override;

  void onOk();
  void onCancel();

 private:
  void open(std::string_view title, std::string_view message, bool askingName);

  std::function<void(const std::string&)> mSubmitted;
};

}  // namespace rummy
