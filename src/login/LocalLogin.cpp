/*
 * Logs a user in by first name alone: `beginLogIn` has the prompt ask for it, `sendName` posts it,
 * and the token, id and name in the answer go to `finishLogIn`. Addresses start from the origin of
 * the server setting, so a path in that setting is dropped.
 */
#include "login/LocalLogin.h"

#include <nlohmann/json.hpp>

#include "profile/Constants.h"

namespace rummy::login {

std::string LocalLogin::authUrl(std::string_view endpoint) const {
  return originOf(mSettings.serverUrl) + std::string(AUTH_PATH) + std::string(endpoint);
}

std::string LocalLogin::meUrl() const {
  return authUrl("/me?fields=first_name");
}

std::string LocalLogin::pictureBase() const {
  const auto& avatars = Constants::PROFILE_TO_AVATAR_MAP;
  // The remainder keeps the index in range: with 10 avatars, a hash of 23 picks entry 3.
  const std::size_t index = std::hash<std::string>{}(userId()) % avatars.size();
  return originOf(mSettings.serverUrl) + "/avatars/" + std::string(avatars[index]) + ".png";
}

void LocalLogin::beginLogIn(LoginPrompt& prompt) {
  const int attempt = loginAttempt();
  prompt.askFirstName([this, self = platform::Ref<SocialLogin>(this), attempt](const std::string& name) {
    if (self) sendName(attempt, name);
  });
}

void LocalLogin::sendName(int attempt, const std::string& firstName) {
  // The dialog may submit a name after its login was cancelled or replaced; the old number stops
  // it here.
  if (attempt != loginAttempt()) return;
  // An empty name ends the login; the prompt is not asked again.
  if (firstName.empty()) return failLogIn("please enter your first name");
  http().post(authUrl("/login"), {{"first_name", firstName}},
              [this, self = platform::Ref<SocialLogin>(this), attempt](platform::HttpResult answer) {
                if (!self || attempt != loginAttempt()) return;
                if (!answer.ok()) return failLogIn(errorMessage(answer.failureBody, answer.error));
                nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
                // As the id may come as a number, integers are turned into text; anything unusable
                // becomes empty and is left to `finishLogIn` to judge.
                auto text = [&body](const char* key) {
                  if (!body.is_object() || !body.contains(key)) return std::string();
                  if (body[key].is_string()) return body[key].get<std::string>();
                  if (body[key].is_number_integer()) return std::to_string(body[key].get<long long>());
                  return std::string();
                };
                finishLogIn(text("access_token"), text("id"), text("first_name"), answer.body);
              });
}

}  // namespace rummy::login
