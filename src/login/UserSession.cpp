/*
 * Holds the signed-in user and loads the matching profile: the name from the login provider if it
 * is missing, then the balance from the game server. `signIn` resets the profile and calls
 * `ensureProfile`, which goes through `askName` or straight to `askProfile`; `onProfile` or `fail`
 * settles the outcome and raises `mChanged`. `mAttempt` rises with each sign-in, sign-out and
 * load, so answers to older requests are dropped. For a user the server does not list, a starting
 * balance is worked out from the device's own.
 */
#include "login/UserSession.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "login/SocialLogin.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "profile/ChipBalance.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/ProfilePicture.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy::login {

namespace {

constexpr std::string_view STORED_CHIPS = "chips";
// A new user's balance until the server has it, "<id> <balance>": a restart before the first upload
// neither loses the games played nor gives the welcome bonus again.
constexpr std::string_view NEW_USER_CHIPS = "newuserchips";

// The balance a new user brings along: the device's, read as the title screen reads it.
std::int64_t deviceBalance() {
  platform::SettingsStore& store = Preferences::store();
  if (!store.hasKey(STORED_CHIPS)) return ChipBalance::parse(ChipBalance::DEFAULT_TEXT);
  const std::int64_t chips = ChipBalance::readStored(store, STORED_CHIPS);
  // A stored balance below the low mark is replaced by the bonus amount, not topped up by it.
  return chips < ChipBalance::LOW_BALANCE ? ChipBalance::BONUS : chips;
}

std::optional<std::int64_t> keptNewUserBalance(const std::string& userId) {
  const std::string kept = Preferences::store().getText(NEW_USER_CHIPS);
  const auto space = kept.find(' ');
  // The whole text before the space must match: "42 5000" is the balance of user 42, but nothing
  // for user 4. Text without a space, such as an unset entry, gives nothing too.
  if (space == std::string::npos || kept.substr(0, space) != userId) return std::nullopt;
  return ChipBalance::read(std::string_view(kept).substr(space + 1));
}

// There is a single entry, so another new user's balance replaces it. It is saved at once so that
// a restart finds it.
void keepNewUserBalance(const std::string& userId, std::int64_t chips) {
  Preferences::store().setText(NEW_USER_CHIPS, userId + " " + std::to_string(chips));
  Preferences::store().save();
}

}  // namespace

UserSession& UserSession::ensureCreated(platform::Engine& engine) {
  if (UserSession* serving = myInstance.get()) return *serving;
  return engine.createObject(std::string(OBJECT_NAME)).addComponent<UserSession>();
}

UserSession& UserSession::start(platform::Engine& engine) {
  WebClient::ensureCreated(engine);
  UserSession& user = ensureCreated(engine);
  SocialLogin& login = SocialLogin::ensureCreated(engine, SocialLogin::mRunSettings);
  // Reading a kept login may sign its user in during this call, so the returned session can
  // already be loading its profile.
  if (!login.isInitialized()) login.init(nullptr);
  return user;
}

// Null until the profile is ready, so callers need only this one test before they use the balance.
UserSession* UserSession::playing() {
  UserSession* user = myInstance.get();
  return user && user->ready() ? user : nullptr;
}

void UserSession::awake() {
  if (UserSession* serving = myInstance.get(); serving && serving != this) {
    object().destroyImmediate();
    return;
  }
  myInstance = this;
  object().dontDestroyOnLoad();
}

void UserSession::signIn(std::string token, std::string userId, std::string firstName) {
  // The same user signing in again keeps picture and balance while the profile reloads; for
  // another user they are dropped. The comparison must come before `mUserId` is overwritten.
  if (userId != mUserId) {
    mAvatarUrl.clear();
    mPicture = {};
    mBalance = 0;
    mNewUser = false;
  }
  ++mAttempt;
  mToken = std::move(token);
  mUserId = std::move(userId);
  mName = std::move(firstName);
  // `ensureProfile` returns early for a profile that is loading or known, so without this reset
  // the new sign-in would load nothing.
  mProfile = Profile::None;
  mChanged.raise();
  ensureProfile();
}

void UserSession::signOut() {
  // Outdates a load still under way, whose answer would otherwise fill the cleared session again.
  ++mAttempt;
  mToken.clear();
  mUserId.clear();
  mName.clear();
  mAvatarUrl.clear();
  mPicture = {};
  mBalance = 0;
  mNewUser = false;
  mProfile = Profile::None;
  mChanged.raise();
}

void UserSession::ensureProfile() {
  // A failed profile is not listed here, so a further call after a failure tries again, while
  // calls during a load start no second one.
  if (!loggedIn() || mProfile == Profile::Loading || mProfile == Profile::Known) return;
  mProfile = Profile::Loading;
  const int attempt = ++mAttempt;
  if (mName.empty())
    askName(attempt);
  else
    askProfile(attempt);
}

void UserSession::askName(int attempt) {
  SocialLogin* login = SocialLogin::myInstance.get();
  if (!login) return fail(attempt);
  login->graphRequestMe(*this, [this, attempt](const GraphResult& result) {
    if (attempt != mAttempt) return;
    // A token the provider refused has logged the user out already.
    if (!result.error.empty()) return fail(attempt);
    nlohmann::json body = nlohmann::json::parse(result.rawResult, nullptr, false);
    if (body.is_object() && body.contains("first_name") && body["first_name"].is_string())
      mName = body["first_name"].get<std::string>();
    // A name missing from the answer is no failure, since `onProfile` can take it from the
    // server's profile.
    askProfile(attempt);
  });
}

void UserSession::askProfile(int attempt) {
  WebClient::ensureCreated(engine()).GET(
      getPlayerUrl(Constants::SERVER_URL, mUserId), *this,
      [this, attempt](const std::string& body) { onProfile(attempt, body); });
}

void UserSession::onProfile(int attempt, const std::string& body) {
  if (attempt != mAttempt) return;
  auto profiles = readProfileList(body);
  // No answer at all (the server is away): the balance is not known, and nothing is played or sent
  // with it until it is.
  if (!profiles) return fail(attempt);
  // An empty list is an answer: the server does not know this user. That differs from the missing
  // list above, which fails the load.
  mNewUser = profiles->empty();
  if (mNewUser) {
    mBalance = keptNewUserBalance(mUserId).value_or(Chips::add(deviceBalance(), NEW_USER_BONUS));
    keepNewUserBalance(mUserId, mBalance);
  } else {
    mBalance = profiles->front().score;
    if (mName.empty()) mName = profiles->front().name;
    // The key is looked up first so that loading a known user does not cause a store write each
    // time.
    if (Preferences::store().hasKey(NEW_USER_CHIPS)) {
      Preferences::store().deleteKey(NEW_USER_CHIPS);
      Preferences::store().save();
    }
  }
  if (SocialLogin* login = SocialLogin::myInstance.get()) mAvatarUrl = login->pictureUrl(TABLE_PROFILE_QUERY);
  // Set before `mChanged` is raised, so listeners find the finished profile.
  mProfile = Profile::Known;
  mChanged.raise();
}

void UserSession::fail(int attempt) {
  if (attempt != mAttempt) return;
  // Failed leaves the user logged in with the balance unknown, and `ensureProfile` can be called
  // again.
  mProfile = loggedIn() ? Profile::Failed : Profile::None;
  mChanged.raise();
}

// Ignored until the session is ready. It neither raises `mChanged` nor sends anything; `upload` is
// a separate step.
void UserSession::setBalance(std::int64_t chips) {
  if (!ready()) return;
  mBalance = chips;
  if (mNewUser) keepNewUserBalance(mUserId, mBalance);
}

void UserSession::upload() const {
  // Before the profile is known the balance may be just the 0 set by `signIn`, and sending that
  // would replace the server's value. A skipped upload is not queued.
  if (!ready() || !Constants::isNetworkReachable()) return;
  WebClient* client = WebClient::myInstance.get();
  if (!client) return;
  client->POST(Constants::SERVER_URL, setPlayerProfileForm(mName, mUserId, mAvatarUrl, mBalance));
}

void UserSession::setPicture(const std::string& forUserId, platform::Sprite picture) {
  // A picture may arrive after the user has changed, so it must name the user it was loaded for.
  if (!loggedIn() || forUserId != mUserId || !picture.valid()) return;
  mPicture = std::move(picture);
  mChanged.raise();
}

}  // namespace rummy::login
