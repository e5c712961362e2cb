#pragma once
// The game's one client of the game server: a GET whose answer body goes to a callback, and a form POST
// whose answer is not read. It lives on the root object "WebClient" that the first scene creates and that
// survives every scene load; a second client that comes into being (a later scene building its own
// "WebClient") removes its object at once, so looking the name up always finds the one that serves.
//
//   WebClient::ensureCreated(engine);                                  // the first scene's builder
//   WebClient::myInstance->GET(getPlayerUrl(Constants::SERVER_URL, id), *this,
//                              [this](const std::string& body) { onPlayerInfoRecvd(body); });
//
// Requests run on the build's HTTP client (HttpService.h), driven by the frame loop: nothing blocks,
// callbacks run on the main thread, each when its own request ends (in completion order). A request ends at
// the latest after the HTTP layer's time-out.
//
// Access token. The server writes a profile only for the owner of its id, so once a user has logged in
// the game hands the user's token to `setAccessToken` together with the server's address; every POST to
// that server (same scheme, host and port) then carries it as the form field "access_token". A POST to
// any other address never does, and the token is never logged.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/net/Url.h"
#include "platform/net/UrlEncoding.h"

namespace rummy::platform {
class Engine;
class HttpService;
}  // namespace rummy::platform

namespace rummy {

// Takes the answer's body: empty when the request failed (no connection, time-out, a non-2xx status).
using WebClientCallback = std::function<void(const std::string& body)>;

class WebClient : public platform::Component {
 public:
  static constexpr std::string_view OBJECT_NAME = "WebClient";
  static constexpr std::string_view ACCESS_TOKEN_FIELD = "access_token";
  static constexpr std::string_view POST_ERROR_PREFIX = "WWW Error: ";

  // The client that serves the run; null until one exists (and again once it is destroyed).
  static inline platform::Ref<WebClient> myInstance;

  // The serving client, or, when there is none, a new root object "WebClient" carrying one.
  static WebClient& ensureCreated(platform::Engine& engine);

  WebClient();
  ~WebClient() override;

  // Starts the request and returns at once; `callback` (when given) later gets the body, whether the
  // request succeeded or not.
  void GET(std::string_view url, WebClientCallback callback = {});
  // The same, for a callback that belongs to `caller`: it is skipped when `caller` has been destroyed by
  // the time the answer arrives (a scene load while the request was in flight).
  void GET(std::string_view url, const platform::Component& caller, WebClientCallback callback);

  // Sends `form` URL-encoded, fields in the given order (plus the access token, see above). A failure is
  // logged as "WWW Error: " and its reason; nothing else is done with the answer.
  void POST(std::string_view url, platform::FormFields form);

  // A token for the server at `serverUrl` (any address of it: only scheme, host and port count). An
  // empty token, or an address that does not parse, clears it.
  void setAccessToken(std::string token, std::string_view serverUrl);
  void clearAccessToken();
  bool hasAccessToken() const { return !mAccessToken.empty(); }

  // Requests started and not yet ended.
  std::size_t requestsInFlight() const;

 protected:
  void awake() override;

 private:
  // A client that has removed itself (or lost its object) hands its work to the serving one.
  WebClient* server();
  platform::HttpService& http();
  bool carriesToken(std::string_view url) const;

  std::unique_ptr<platform::HttpService> mHttp;
  std::string mAccessToken;
  std::optional<platform::Url> mTokenServer;
};

}  // namespace rummy
