#pragma once
// The login that works out of the box: rummy-server's own identity provider stands in for the social
// network. The user gives a first name; POST /auth/local/login answers {"id","first_name","access_token"};
// GET /auth/local/me?fields=first_name is the graph request. The user's public picture is one of the
// server's stock avatars (/avatars/<name>.png), picked by the user id so it stays the same.

#include "login/SocialLogin.h"

namespace rummy::login {

class LocalLogin : public SocialLogin {
 public:
  static constexpr std::string_view AUTH_PATH = "/auth/local";

 protected:
  void beginLogIn(LoginPrompt& prompt) override;
  std::string meUrl() const override;
  std::string pictureBase() const override;
  std::string_view providerName() const override { return LOCAL_PROVIDER; }

 private:
  void sendName(int attempt, const std::string& firstName);
  std::string authUrl(std::string_view endpoint) const;
};

}  // namespace rummy::login
