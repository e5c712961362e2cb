/*
 * Turns a token check into an HTTP GET on a private io thread and gives the outcome to the
 * caller's callback. check() keeps the callback in a map under a fresh id and posts ask(), which
 * sends the request; finish() takes the callback out again and calls it. Because an entry is
 * removed under the mutex before its callback runs, the answer and shutdown() cannot both complete
 * the same check.
 */
#include "api/FacebookIdentityProvider.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "api/DebugTokenAnswer.h"
#include "api/FormFields.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"

namespace rummy::api {

namespace {

platform::HttpClientOptions clientOptions(const FacebookSettings& settings) {
  platform::HttpClientOptions options;
  options.timeout = settings.timeout;
  // The address carries the token and the app secret in its query, so a redirect must not take it
  // to another host.
  options.maxRedirects = 0;
  options.maxBodyBytes = 64 * 1024;  // larger answers are no token check of the graph service's
  options.userAgent = "rummy-server";
  return options;
}

}  // namespace

struct FacebookIdentityProvider::Client {
  explicit Client(const FacebookSettings& settings)
      : http(io, clientOptions(settings)), thread([this] {
          // The work guard keeps run() from returning while no request is pending; without it the
          // thread could end before the first check.
          auto work = boost::asio::make_work_guard(io);
          io.run();
        }) {}

  // Declared before the client, which must not outlive it; the thread is joined before either goes.
  boost::asio::io_context io;
  platform::HttpClient http;
  // Declared last, so io and http are fully built before the thread starts to use them.
  std::thread thread;
};

FacebookIdentityProvider::FacebookIdentityProvider(FacebookSettings settings)
    : mSettings(std::move(settings)) {
  if (mSettings.appId.empty() || mSettings.appSecret.empty())
    throw std::invalid_argument(
        "the facebook provider needs RUMMY_FACEBOOK_APP_ID and RUMMY_FACEBOOK_APP_SECRET in the environment");
  if (!mSettings.baseUrl.starts_with("https://") && !mSettings.baseUrl.starts_with("http://"))
    throw std::invalid_argument("the facebook base address must start with http:// or https://");
  const auto base = platform::parseUrl(mSettings.baseUrl);
  if (!base || mSettings.baseUrl.find_first_of("?#") != std::string::npos)
    throw std::invalid_argument("the facebook base address is not http(s)://host[:port][/path]");
  // Trailing slashes go, so a base path of "/v1/" gives "/v1/debug_token" and not
  // "/v1//debug_token".
  std::string path = base->target;
  while (!path.empty() && path.back() == '/') path.pop_back();
  mDebugTokenUrl = (base->secure ? "https://" : "http://") + base->hostHeader() + path + "/debug_token";
  // Built last, so a bad setting throws before a thread has been started.
  mClient = std::make_unique<Client>(mSettings);
}

FacebookIdentityProvider::~FacebookIdentityProvider() {
  shutdown();
}

void FacebookIdentityProvider::check(std::string token, Checked done) {
  std::uint64_t id;
  {
    std::lock_guard lock(mPendingMutex);
    if (mStopped) {
      done({TokenCheck::Outcome::Unavailable, {}});
      return;
    }
    id = mNextId++;
    mPending.emplace(id, std::move(done));
  }
  // The HTTP client is the io thread's alone.
  boost::asio::post(mClient->io, [this, id, token = std::move(token)] { ask(id, token); });
}

void FacebookIdentityProvider::ask(std::uint64_t id, const std::string& token) {
  // Encoding keeps a '&' inside a token from starting another query field; the '|' between id and
  // secret travels as %7C.
  const std::string url = mDebugTokenUrl + "?input_token=" + FormFields::encode(token) +
                          "&access_token=" + FormFields::encode(mSettings.appId + "|" + mSettings.appSecret);
  mClient->http.get(url, [this, id](platform::HttpResult result) {
    if (result.ok()) return finish(id, readDebugTokenAnswer(result.status, result.body, mSettings.appId));
    // The graph service answered, and not with a token's data (a refused token gets a 4xx).
    if (result.status >= 300)
      return finish(id, readDebugTokenAnswer(result.status, result.failureBody, mSettings.appId));
    // The error names the service's host only, never the address with the credentials.
    std::fprintf(stderr, "[warn] api: facebook token check failed: %s\n", result.error.c_str());
    finish(id, {TokenCheck::Outcome::Unavailable, {}});
  });
}

void FacebookIdentityProvider::finish(std::uint64_t id, TokenCheck result) {
  Checked done;
  {
    std::lock_guard lock(mPendingMutex);
    auto found = mPending.find(id);
    // Gone means the check has already been completed, so a late answer is dropped.
    if (found == mPending.end()) return;
    done = std::move(found->second);
    mPending.erase(found);
  }
  // Called with the mutex released, so the callback may itself start another check().
  done(std::move(result));
}

void FacebookIdentityProvider::shutdown() {
  {
    std::lock_guard lock(mPendingMutex);
    if (mStopped) return;
    mStopped = true;
  }
  // The order matters: mStopped turns new checks away, then the io thread is stopped and joined,
  // and only then are the leftover callbacks taken. No ask() or finish() is running on that thread
  // by the time they are answered.
  mClient->io.stop();
  if (mClient->thread.joinable()) mClient->thread.join();
  std::map<std::uint64_t, Checked> abandoned;
  {
    std::lock_guard lock(mPendingMutex);
    abandoned.swap(mPending);
  }
  for (auto& [id, done] : abandoned) done({TokenCheck::Outcome::Unavailable, {}});
}

}  // namespace rummy::api
