#pragma once
// The user playing on this device, kept in one place that the title screen and the table both read:
// who it is (the login's id, token and first name), how it looks (its picture address and, once a scene
// has downloaded it, the picture) and its chips.
//
// A guest has no session user: the device's stored chips and stock picture are the guest's own. A
// logged-in user's balance is the game server's: it arrives with the user's profile ("getPlayer", asked
// once per login), every change of it goes back with "setPlayerProfile", and the device's stored chips
// stay the guest's. A user the server does not know yet starts from the device's balance plus a welcome
// bonus, and the server learns of it with the first upload; until the server knows it, the device keeps
// that user's balance apart from the guest's.
//
//   UserSession::start(engine);                      // every scene builder: the login, a kept one read
//   auto changed = UserSession::mChanged.subscribe([this] { showUser(); });
//   if (const UserSession* user = UserSession::playing()) seat.mChips = user->balance();
//
// What it asks: a login's answer carries the id, the token and the first name, so only "getPlayer"
// follows; a login kept from an earlier run asks the provider's "/me" first (the first name, and whether
// the token still holds). Scenes ask nothing; they read what is here.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Texture.h"

namespace rummy::platform {
class Engine;
}

namespace rummy::login {

class UserSession : public platform::Component {
 public:
  static constexpr std::string_view OBJECT_NAME = "UserSession";
  // A logged-in user the server does not know yet gets this on top of the device's balance.
  static constexpr std::int64_t NEW_USER_BONUS = 2000;

  enum class Profile { None, Loading, Known, Failed };

  static inline platform::Ref<UserSession> myInstance;
  // Raised when the user logs in or out, its profile arrives or fails, or its picture is set.
  static inline platform::Event<> mChanged;

  // The serving session, or a new persistent "UserSession".
  static UserSession& ensureCreated(platform::Engine& engine);
  // The run's game server client, login and session; a kept login is read (and its profile asked) once.
  static UserSession& start(platform::Engine& engine);
  // The logged-in user whose balance is known, or null (a guest, or a profile that has not come).
  static UserSession* playing();

  // The login's answer: a new user (or the same one again) whose profile is asked at once. An empty
  // first name is asked of the provider first.
  void signIn(std::string token, std::string userId, std::string firstName);
  void signOut();
  // Asks for the profile when it is neither known nor on its way (a failed one is asked again).
  void ensureProfile();

  bool loggedIn() const { return !mToken.empty(); }
  bool ready() const { return loggedIn() && mProfile == Profile::Known; }
  Profile profile() const { return mProfile; }
  const std::string& token() const { return mToken; }
  const std::string& userId() const { return mUserId; }
  const std::string& name() const { return mName; }
  // The address of the user's picture, as the others and the server see it; empty until known.
  const std::string& avatarUrl() const { return mAvatarUrl; }
  // True when the server held no profile for the user (the welcome bonus was given).
  bool newUser() const { return mNewUser; }

  std::int64_t balance() const { return mBalance; }
  // The balance after a settlement or a reward; kept only for a user whose balance is known (and, for a
  // new user, on the device too).
  void setBalance(std::int64_t chips);
  // "setPlayerProfile" with the user's name, id, picture address and balance, when known and reachable.
  void upload() const;

  const platform::Sprite& picture() const { return mPicture; }
  // A scene downloaded the user's picture; it is the user's while the same user is logged in.
  void setPicture(const std::string& forUserId, platform::Sprite picture);

 protected:
  void awake() override;

 private:
  void askName(int attempt);
  void askProfile(int attempt);
  void onProfile(int attempt, const std::string& body);
  void fail(int attempt);

  std::string mToken;
  std::string mUserId;
  std::string mName;
  std::string mAvatarUrl;
  std::int64_t mBalance = 0;
  bool mNewUser = false;
  platform::Sprite mPicture;
  Profile mProfile = Profile::None;
  // Counts logins and logouts; an answer carrying an older number belongs to a user who is gone.
  int mAttempt = 0;
};

}  // namespace rummy::login
