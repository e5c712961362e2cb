#pragma once
// What the login tests share: a prompt that records what the login asked of it, and a way to wait for
// a login or graph answer on the frame loop.

#include <functional>
#include <optional>
#include <string>

#include "login/SocialLogin.h"
#include "platform/core/Component.h"

namespace rummy::login::testing {

class RecordingPrompt : public platform::Component, public LoginPrompt {
 public:
  std::function<void(const std::string&)> submit;
  std::string userCode, address;
  int closes = 0;

  void askFirstName(std::function<void(const std::string&)> submitted) override {
    submit = std::move(submitted);
  }
  void showDeviceCode(const std::string& code, const std::string& at) override {
    userCode = code;
    address = at;
  }
  void closePrompt() override { ++closes; }
};

}  // namespace rummy::login::testing
