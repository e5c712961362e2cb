#pragma once
// Facebook's login for devices: POST <graph>/device/login (access_token "<app id>|<client token>", the
// read permission as scope) answers a user code, the address to enter it at, its lifetime and the poll
// interval; the dialog shows code and address while <graph>/device/login_status is polled at that
// interval until the user approves (an access token), denies (an error) or the code expires. The user id
// and first name then come from <graph>/me. "authorization pending" keeps polling, "slow down" polls 5 s less
// often. The graph address is a setting; app id and client token are settings, the token from the
// environment.

#include "login/SocialLogin.h"
#include "platform/core/Sequence.h"

namespace rummy::login {

class FacebookLogin : public SocialLogin {
 public:
  // Facebook's error subcodes of the device login's status answers.
  static constexpr int PENDING_SUBCODE = 1349174;
  static constexpr int SLOW_DOWN_SUBCODE = 1349172;
  static constexpr int EXPIRED_SUBCODE = 1349152;
  static constexpr double SLOW_DOWN_SECONDS = 5;

 protected:
  void beginLogIn(LoginPrompt& prompt) override;
  void abandonLogIn() override;
  std::string meUrl() const override;
  std::string pictureBase() const override;
  std::string_view providerName() const override { return FACEBOOK_PROVIDER; }

 private:
  std::string clientAccessToken() const;
  void onCode(int attempt, const std::string& body);
  platform::Sequence poll(int attempt, std::string code, double interval, double expiresIn);
  void onStatus(int attempt, platform::HttpResult answer);
  void fetchUserId(int attempt, std::string token);

  bool mWaitingForStatus = false;
  double mInterval = 5;
};

}  // namespace rummy::login
