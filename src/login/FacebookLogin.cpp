/*
 * Logs a user in with a code entered elsewhere: one request obtains the code, a coroutine asks for
 * its status at an interval, and a token leads to a last request for the user's id and name.
 * Control passes from `beginLogIn` through `onCode`, `poll` and `onStatus` to `fetchUserId`, which
 * hands over to `finishLogIn`; failures on the way end in `failLogIn`. The attempt number taken at
 * the start is captured by each request, and an answer whose number is no longer current is
 * dropped. The coroutine and the status callback communicate through `mWaitingForStatus` and
 * `mInterval`.
 */
#include "login/FacebookLogin.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"

namespace rummy::login {

namespace {

// Bounds on what the service may ask for, so a bad answer cannot make the game poll wildly.
constexpr double MIN_INTERVAL = 1;
// Also caps the interval that "slow down" answers build up in `onStatus`.
constexpr double MAX_INTERVAL = 60;
constexpr double MAX_LIFETIME = 3600;

// A missing key, a body that is not an object or a value of another type gives an empty string, so
// callers test only for empty. An integer becomes its digits: an id sent as 123 is read as "123".
std::string textOf(const nlohmann::json& body, const char* key) {
  if (!body.is_object() || !body.contains(key)) return {};
  if (body[key].is_string()) return body[key].get<std::string>();
  if (body[key].is_number_integer()) return std::to_string(body[key].get<long long>());
  return {};
}

double numberOf(const nlohmann::json& body, const char* key, double fallback) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_number()) return fallback;
  return body[key].get<double>();
}

}  // namespace

std::string FacebookLogin::clientAccessToken() const {
  return mSettings.appId + "|" + mSettings.clientToken;
}

std::string FacebookLogin::meUrl() const {
  return mSettings.graphUrl + "/me?fields=first_name";
}

std::string FacebookLogin::pictureBase() const {
  return mSettings.graphUrl + "/" + userId() + "/picture";
}

void FacebookLogin::abandonLogIn() {
  // Releases the frame loop in `poll`. `endLogIn` has raised the attempt number before it calls
  // this, so the coroutine then leaves instead of sending another request.
  mWaitingForStatus = false;
}

void FacebookLogin::beginLogIn(LoginPrompt&) {
  if (mSettings.appId.empty() || mSettings.clientToken.empty())
    return failLogIn("Facebook login is not set up (app id and client token)");
  const int attempt = loginAttempt();
  http().post(mSettings.graphUrl + "/device/login",
              {{"access_token", clientAccessToken()}, {"scope", std::string(READ_PERMISSION)}},
              [this, self = platform::Ref<SocialLogin>(this), attempt](platform::HttpResult answer) {
                // `self` is tested first because the attempt number lives in this object, which
                // may be gone when the answer comes.
                if (!self || attempt != loginAttempt()) return;
                if (!answer.ok()) return failLogIn(errorMessage(answer.failureBody, answer.error));
                onCode(attempt, answer.body);
              });
}

void FacebookLogin::onCode(int attempt, const std::string& text) {
  // With exceptions off, text that is not JSON gives a discarded value; `textOf` reads it as empty
  // and the check below ends the login.
  nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  const std::string code = textOf(body, "code");
  const std::string userCode = textOf(body, "user_code");
  const std::string address = textOf(body, "verification_uri");
  if (code.empty() || userCode.empty() || address.empty())
    return failLogIn("the login service sent no code to show");
  // A missing interval becomes 5, 0 becomes 1 and 600 becomes 60. A negative lifetime becomes 0,
  // so the code expires at the first check in `poll`.
  const double interval = std::clamp(numberOf(body, "interval", 5), MIN_INTERVAL, MAX_INTERVAL);
  const double lifetime = std::clamp(numberOf(body, "expires_in", 420), 0.0, MAX_LIFETIME);
  if (LoginPrompt* shown = prompt()) shown->showDeviceCode(userCode, address);
  startSequence(poll(attempt, code, interval, lifetime));
}

// The coroutine holds `code` by value because it outlives the locals of `onCode`; a reference
// would dangle after the first wait.
platform::Sequence FacebookLogin::poll(int attempt, std::string code, double interval, double expiresIn) {
  // The interval is a member so that `onStatus` can lengthen it while the coroutine is suspended.
  mInterval = interval;
  const double expiresAt = engine().time().now() + expiresIn;
  while (attempt == loginAttempt()) {
    co_await platform::wait(mInterval);
    // The login may have ended, or another begun, during the wait, so the number is compared again
    // before anything is sent or failed.
    if (attempt != loginAttempt()) co_return;
    if (engine().time().now() >= expiresAt) {
      failLogIn("the login code has expired; please try again");
      co_return;
    }
    // One status request at a time, and the interval counts from its answer ("slow down" then applies
    // to the very next request).
    mWaitingForStatus = true;
    http().post(mSettings.graphUrl + "/device/login_status",
                {{"access_token", clientAccessToken()}, {"code", code}},
                [this, self = platform::Ref<SocialLogin>(this), attempt](platform::HttpResult answer) {
                  if (!self || attempt != loginAttempt()) return;
                  // A stale answer has returned above without touching the flag, which may by then
                  // belong to a newer login's request.
                  mWaitingForStatus = false;
                  onStatus(attempt, std::move(answer));
                });
    while (mWaitingForStatus && attempt == loginAttempt()) co_await platform::nextFrame();
  }
}

// Pending and "slow down" answers return with the login still under way, so `poll` goes round
// again. The other failures end it.
void FacebookLogin::onStatus(int attempt, platform::HttpResult answer) {
  if (answer.ok()) {
    nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    const std::string token = textOf(body, "access_token");
    if (token.empty()) return failLogIn("the login service answered without a token");
    return fetchUserId(attempt, token);
  }
  nlohmann::json body = nlohmann::json::parse(answer.failureBody, nullptr, false);
  int subcode = 0;
  if (body.is_object() && body.contains("error") && body["error"].is_object() &&
      body["error"].contains("error_subcode") && body["error"]["error_subcode"].is_number_integer())
    subcode = body["error"]["error_subcode"].get<int>();
  if (subcode == PENDING_SUBCODE) return;
  if (subcode == SLOW_DOWN_SUBCODE) {
    // An interval of 5 becomes 10, then 15; 58 stops at 60. `poll` reads it at its next wait.
    mInterval = std::min(mInterval + SLOW_DOWN_SECONDS, MAX_INTERVAL);
    return;
  }
  if (subcode == EXPIRED_SUBCODE) return failLogIn("the login code has expired; please try again");
  // A refusal, or the service failing: the login ends with what it said.
  failLogIn(errorMessage(answer.failureBody, answer.error));
}

void FacebookLogin::fetchUserId(int attempt, std::string token) {
  const platform::HttpHeaders headers{{"Authorization", "Bearer " + token}};
  // The first name comes along, so the session need not ask for it again.
  http().get(mSettings.graphUrl + "/me?fields=id,first_name", headers,
             [this, self = platform::Ref<SocialLogin>(this), attempt, token](platform::HttpResult answer) {
               if (!self || attempt != loginAttempt()) return;
               if (!answer.ok()) return failLogIn(errorMessage(answer.failureBody, answer.error));
               nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
               // A missing id arrives as an empty string, which `finishLogIn` refuses; a missing
               // first name is let through.
               finishLogIn(token, textOf(body, "id"), textOf(body, "first_name"), answer.body);
             });
}

}  // namespace rummy::login
