#pragma once
// The social login the title screen uses, behind one interface whatever the provider: initialise,
// log in (through a prompt the scene shows), log out, the "/me?fields=first_name" graph request and the
// user's public picture address. The user it logs in (id, token, first name) goes to the `UserSession`,
// which every scene reads. It lives on the persistent root object "SocialLogin" (created by
// `ensureCreated`), so a login survives scene loads; a second one removes itself. The login also
// survives a restart: the token is kept in a file only the user can read (0600) and is never logged.
//
//   SocialLogin::ensureCreated(engine, settings);         // `local` or `facebook`, by the setting
//   auto* login = SocialLogin::myInstance.get();
//   if (!login->isInitialized()) login->init([this] { ... });   // a kept login signs its user in
//   login->logIn(loginDialog, [this](LoginResult r) { onFacebookLogin(r); });
//
// Every answer arrives on the main thread from the frame loop's poll, never inside the call. A cancel
// (`cancelLogIn`) ends the login under way with `cancelled`; its late answers are dropped.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "login/LoginSettings.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/net/HttpService.h"

namespace rummy::platform {
class Engine;
}

namespace rummy::login {

struct LoginResult {
  std::string error;  // empty on success
  bool cancelled = false;
  std::string rawResult;  // the provider's answer that carried the token; empty unless logged in
};

struct GraphResult {
  std::string error;      // empty on success
  std::string rawResult;  // the JSON answer
};

// What a provider needs shown to the user while it logs in; the title screen's login dialog.
class LoginPrompt {
 public:
  virtual ~LoginPrompt() = default;
  // The local provider: ask for a first name; `submitted` takes it (the dialog's cancel calls
  // `SocialLogin::cancelLogIn`).
  virtual void askFirstName(std::function<void(const std::string&)> submitted) = 0;
  // Facebook's device login: the code to enter and the address to enter it at.
  virtual void showDeviceCode(const std::string& userCode, const std::string& address) = 0;
  virtual void closePrompt() = 0;
};

class SocialLogin : public platform::Component {
 public:
  static constexpr std::string_view OBJECT_NAME = "SocialLogin";
  static constexpr std::string_view READ_PERMISSION = "user_friends";

  static inline platform::Ref<SocialLogin> myInstance;
  // The run's settings (`main` resolves them); the first scene makes the login from them.
  static inline LoginSettings mRunSettings;
  // The serving login, or a new persistent "SocialLogin" with the provider `settings` name.
  static SocialLogin& ensureCreated(platform::Engine& engine, const LoginSettings& settings);

  void configure(LoginSettings settings) { mSettings = std::move(settings); }
  const LoginSettings& settings() const { return mSettings; }

  bool isInitialized() const { return mInitialized; }
  // Reads a kept login; `done` runs from the next frame on.
  void init(std::function<void()> done);
  // The session's user is logged in.
  bool isLoggedIn() const;
  // `prompt` must be a component (the dialog): when it is destroyed before the login ends (a scene
  // load), the login is cancelled and `done` is not called.
  void logIn(LoginPrompt& prompt, std::function<void(LoginResult)> done);
  bool loggingIn() const { return static_cast<bool>(mLoginDone); }
  void cancelLogIn();
  // Forgets the token (and its file).
  void logOut();
  // GET "/me?fields=first_name" for the logged-in user; skipped when `caller` is gone by the answer.
  void graphRequestMe(const platform::Component& caller, std::function<void(GraphResult)> done);
  // The logged-in user's id; empty when logged out.
  const std::string& userId() const;
  // The user's public picture: `pictureBase()` + `query` ("?width=400&height=400"); empty when logged out.
  std::string pictureUrl(std::string_view query) const;

 protected:
  void awake() override;
  void onDestroy() override;

  // Starts the provider's own login; it ends in `finishLogIn` or `failLogIn`.
  virtual void beginLogIn(LoginPrompt& prompt) = 0;
  // Stops whatever the provider's login has under way (polling, a request).
  virtual void abandonLogIn() {}
  virtual std::string meUrl() const = 0;
  virtual std::string pictureBase() const = 0;
  virtual std::string_view providerName() const = 0;

  // `firstName` may be empty when the provider's answer carried none (the session asks for it).
  void finishLogIn(std::string token, std::string userId, std::string firstName, std::string rawResult);
  void failLogIn(std::string error);
  platform::HttpService& http();
  // The prompt of the login under way, while its dialog lives.
  LoginPrompt* prompt();
  // Counts logins; an answer carrying an older number belongs to a login that ended.
  int loginAttempt() const { return mAttempt; }
  // The message of an API's error JSON ({"error": "..."} or {"error": {"message": "..."}}), or `fallback`.
  static std::string errorMessage(const std::string& body, const std::string& fallback);

  LoginSettings mSettings;

 private:
  void keepToken(const std::string& token, const std::string& userId);
  void readKeptToken();
  void shareTokenWithGameServer();
  void endLogIn(LoginResult result);

  std::unique_ptr<platform::HttpService> mHttp;
  std::function<void(LoginResult)> mLoginDone;
  LoginPrompt* mPrompt = nullptr;
  platform::Ref<platform::Component> mPromptOwner;
  int mAttempt = 0;
  bool mInitialized = false;
};

}  // namespace rummy::login
