/*
 * Runs one login at a time for the provider the settings choose, hands the user to `UserSession`
 * and keeps the token in a private file. `logIn` stores the callback and prompt and starts the
 * provider; `finishLogIn`, `failLogIn` and `cancelLogIn` meet in `endLogIn`, which clears that
 * state before it answers. The stored callback marks a login as under way, and `mAttempt` outdates
 * the answers of ended ones. After a sign-in or sign-out here, `shareTokenWithGameServer` brings
 * the web client into line with the session.
 */
#include "login/SocialLogin.h"

#include <nlohmann/json.hpp>

#include "login/FacebookLogin.h"
#include "login/LocalLogin.h"
#include "login/UserSession.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/store/PrivateFile.h"
#include "webclient/WebClient.h"

namespace rummy::login {

namespace {

// A kept login is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t MAX_TOKEN_FILE_BYTES = 16 * 1024;

// `userId` returns a reference, so the case without a session needs an empty string that outlives
// the call.
const std::string NO_USER;

}  // namespace

// `settings` counts only when the login is made; a serving one is returned with the settings it
// has.
SocialLogin& SocialLogin::ensureCreated(platform::Engine& engine, const LoginSettings& settings) {
  if (SocialLogin* serving = myInstance.get()) return *serving;
  platform::Object& holder = engine.createObject(std::string(OBJECT_NAME));
  SocialLogin* login = nullptr;
  if (settings.provider == FACEBOOK_PROVIDER)
    login = &holder.addComponent<FacebookLogin>();
  else
    login = &holder.addComponent<LocalLogin>();
  // Until here the component has default settings, so code that runs while it is added cannot use
  // the given ones.
  login->configure(settings);
  UserSession::ensureCreated(engine);
  return *login;
}

void SocialLogin::awake() {
  // A second instance returns at once after destroying its object, leaving `myInstance` with the
  // serving one.
  if (SocialLogin* serving = myInstance.get(); serving && serving != this) {
    object().destroyImmediate();
    return;
  }
  myInstance = this;
  object().dontDestroyOnLoad();
}

void SocialLogin::onDestroy() {
  mHttp.reset();
}

platform::HttpService& SocialLogin::http() {
  if (!mHttp) mHttp = platform::makeHttpService(engine());
  return *mHttp;
}

void SocialLogin::init(std::function<void()> done) {
  if (!mInitialized) {
    // The kept login is read once; a later call still gets its `done` posted.
    mInitialized = true;
    readKeptToken();
  }
  if (done) engine().post(std::move(done));
}

bool SocialLogin::isLoggedIn() const {
  const UserSession* user = UserSession::myInstance.get();
  return user && user->loggedIn();
}

const std::string& SocialLogin::userId() const {
  const UserSession* user = UserSession::myInstance.get();
  return user ? user->userId() : NO_USER;
}

void SocialLogin::logIn(LoginPrompt& prompt, std::function<void(LoginResult)> done) {
  // The login under way ends first, so its callback is told before the new one takes its place.
  if (mLoginDone) cancelLogIn();
  // `endLogIn` raises the number as well: a login that starts by going from 4 to 5 leaves 6
  // behind, and answers carrying 5 are stale.
  ++mAttempt;
  mLoginDone = std::move(done);
  mPrompt = &prompt;
  // The raw `mPrompt` cannot tell whether the dialog still lives, so this reference does. A prompt
  // that is no component gives null here, and then `prompt()` is null and `done` is not called.
  mPromptOwner = dynamic_cast<platform::Component*>(&prompt);
  beginLogIn(prompt);
}

LoginPrompt* SocialLogin::prompt() {
  return mPromptOwner ? mPrompt : nullptr;
}

void SocialLogin::cancelLogIn() {
  if (!mLoginDone) return;
  LoginResult result;
  result.cancelled = true;
  endLogIn(std::move(result));
}

void SocialLogin::finishLogIn(std::string token, std::string userId, std::string firstName,
                              std::string rawResult) {
  // Without a stored callback the login has already ended, so a late or repeated finish changes
  // nothing.
  if (!mLoginDone) return;
  if (token.empty() || userId.empty()) return failLogIn("the login answer has no token or user id");
  // The file is written before `signIn`, which moves the strings away. The sharing comes after it,
  // because it reads the token from the session.
  keepToken(token, userId);
  UserSession::ensureCreated(engine()).signIn(std::move(token), std::move(userId), std::move(firstName));
  shareTokenWithGameServer();
  LoginResult result;
  result.rawResult = std::move(rawResult);
  endLogIn(std::move(result));
}

void SocialLogin::failLogIn(std::string error) {
  if (!mLoginDone) return;
  LoginResult result;
  result.error = std::move(error);
  endLogIn(std::move(result));
}

// The number is raised before `abandonLogIn`, so a provider loop that is released there already
// sees its login as ended.
void SocialLogin::endLogIn(LoginResult result) {
  ++mAttempt;
  abandonLogIn();
  auto done = std::move(mLoginDone);
  // A moved-from function need not be empty, and `loggingIn` tests this one, so it is cleared
  // explicitly.
  mLoginDone = nullptr;
  // Read before `closePrompt`, which may destroy the dialog; `done` is still owed in that case.
  const bool promptAlive = static_cast<bool>(mPromptOwner);
  if (LoginPrompt* shown = prompt()) shown->closePrompt();
  mPrompt = nullptr;
  mPromptOwner = nullptr;
  // The callback runs last, when no state of this login is left, so it may start a new login
  // itself.
  if (done && promptAlive) done(std::move(result));
}

void SocialLogin::logOut() {
  // A login still under way is ended first, or its answer could sign a user in after the log-out.
  cancelLogIn();
  if (UserSession* user = UserSession::myInstance.get()) user->signOut();
  if (!mSettings.tokenFile.empty() && !platform::removePrivateFile(mSettings.tokenFile))
    platform::logWarning("login: cannot remove " + mSettings.tokenFile.string());
  shareTokenWithGameServer();
}

void SocialLogin::graphRequestMe(const platform::Component& caller, std::function<void(GraphResult)> done) {
  auto deliver = [owner = platform::Ref<const platform::Component>(&caller),
                  done = std::move(done)](GraphResult result) {
    if (owner && done) done(std::move(result));
  };
  if (!isLoggedIn()) {
    // The failure is known at once but posted, so that `done` does not run inside the call.
    engine().post([deliver] { deliver({"not logged in", {}}); });
    return;
  }
  // The token is copied because the session may hold another one by the time of the answer.
  const std::string token = UserSession::myInstance->token();
  const platform::HttpHeaders headers{{"Authorization", "Bearer " + token}};
  http().get(meUrl(), headers,
             [this, self = platform::Ref<SocialLogin>(this), token, deliver](platform::HttpResult answer) {
               GraphResult result;
               if (!answer.ok()) {
                 result.error = errorMessage(answer.failureBody, answer.error);
                 // A token the provider no longer knows is a logged-out state, not a lasting error.
                 const UserSession* user = UserSession::myInstance.get();
                 // A 401 logs out only if the session still holds the token that was sent;
                 // otherwise a user who logged in meanwhile would be thrown out. This happens
                 // before `deliver`, so the caller already finds the session logged out.
                 if (self && answer.status == 401 && user && user->token() == token) logOut();
               } else {
                 result.rawResult = std::move(answer.body);
               }
               deliver(std::move(result));
             });
}

std::string SocialLogin::pictureUrl(std::string_view query) const {
  if (userId().empty()) return {};
  return pictureBase() + std::string(query);
}

// A body that is not JSON parses to a discarded value rather than throwing, and gives `fallback`.
std::string SocialLogin::errorMessage(const std::string& body, const std::string& fallback) {
  nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_object() && document.contains("error")) {
    const auto& error = document["error"];
    if (error.is_string() && !error.get<std::string>().empty()) return error.get<std::string>();
    if (error.is_object() && error.contains("message") && error["message"].is_string())
      return error["message"].get<std::string>();
  }
  return fallback;
}

// ---- the kept login ----------------------------------------------------------------------------------

void SocialLogin::keepToken(const std::string& token, const std::string& userId) {
  if (mSettings.tokenFile.empty()) return;
  // Provider and addresses are stored beside the token so that `readKeptToken` can tell whether it
  // fits the present settings.
  nlohmann::json kept{{"provider", std::string(providerName())},
                      {"server", originOf(mSettings.serverUrl)},
                      {"graph", mSettings.graphUrl},
                      {"id", userId},
                      {"token", token}};
  std::string error;
  if (!platform::writePrivateFile(mSettings.tokenFile, kept.dump(), error))
    platform::logWarning("login: the login is not kept for the next start: " + error);
}

void SocialLogin::readKeptToken() {
  if (mSettings.tokenFile.empty()) return;
  std::string error;
  auto content = platform::readPrivateFile(mSettings.tokenFile, MAX_TOKEN_FILE_BYTES, error);
  if (!content) {
    if (!error.empty()) platform::logWarning("login: " + error);
    return;
  }
  nlohmann::json kept = nlohmann::json::parse(*content, nullptr, false);
  // Missing or non-text entries read as empty, so a damaged file fails the comparison below and is
  // ignored.
  auto text = [&kept](const char* key) {
    return kept.is_object() && kept.contains(key) && kept[key].is_string() ? kept[key].get<std::string>()
                                                                           : std::string();
  };
  // A login kept for another provider or server is not this one's.
  if (text("provider") != providerName() || text("server") != originOf(mSettings.serverUrl) ||
      text("graph") != mSettings.graphUrl || text("token").empty() || text("id").empty())
    return;
  // The kept login's first name is asked of the provider, which checks the token too.
  UserSession::ensureCreated(engine()).signIn(text("token"), text("id"), {});
  shareTokenWithGameServer();
}

// The session decides: this must be called after it has changed, or the web client keeps the
// former state.
void SocialLogin::shareTokenWithGameServer() {
  WebClient& client = WebClient::ensureCreated(engine());
  const UserSession* user = UserSession::myInstance.get();
  if (!user || !user->loggedIn())
    client.clearAccessToken();
  else
    client.setAccessToken(user->token(), mSettings.serverUrl);
}

}  // namespace rummy::login
