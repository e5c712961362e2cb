#include "webclient/WebClient.h"

#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/net/HttpService.h"

namespace rummy {

WebClient::WebClient() = default;
WebClient::~WebClient() = default;

WebClient& WebClient::ensureCreated(platform::Engine& engine) {
  if (WebClient* serving = myInstance.get()) return *serving;
  platform::Object& holder = engine.createObject(std::string(OBJECT_NAME));
  return holder.addComponent<WebClient>();
}

void WebClient::awake() {
  if (WebClient* serving = myInstance.get(); serving && serving != this) {
    // At once, not at the end of the frame: until then a lookup of "WebClient" would find this copy
    // in the scene before the serving one among the persistent objects.
    object().destroyImmediate();
    return;
  }
  myInstance = this;
  object().dontDestroyOnLoad();
}

WebClient* WebClient::server() {
  if (isAlive()) return this;
  WebClient* serving = myInstance.get();
  return serving != this ? serving : nullptr;
}

platform::HttpService& WebClient::http() {
  if (!mHttp) mHttp = platform::makeHttpService(engine());
  return *mHttp;
}

std::size_t WebClient::requestsInFlight() const {
  return mHttp ? mHttp->inFlight() : 0;
}

void WebClient::GET(std::string_view url, WebClientCallback callback) {
  WebClient* serving = server();
  if (!serving) {
    // Nobody can make the request; the caller still hears of its end, never from inside this call.
    if (callback) engine().post([callback = std::move(callback)] { callback({}); });
    return;
  }
  if (serving != this) return serving->GET(url, std::move(callback));
  http().get(url, [callback = std::move(callback)](platform::HttpResult result) {
    if (callback) callback(result.body);
  });
}

void WebClient::GET(std::string_view url, const platform::Component& caller, WebClientCallback callback) {
  GET(url, [owner = platform::Ref<const platform::Component>(&caller),
            callback = std::move(callback)](const std::string& body) {
    if (owner && callback) callback(body);
  });
}

void WebClient::POST(std::string_view url, platform::FormFields form) {
  WebClient* serving = server();
  if (!serving) {
    platform::logError(std::string(POST_ERROR_PREFIX) + "no web client is running");
    return;
  }
  if (serving != this) return serving->POST(url, std::move(form));
  if (carriesToken(url)) form.emplace_back(ACCESS_TOKEN_FIELD, mAccessToken);
  http().post(url, form, [](platform::HttpResult result) {
    // The HTTP layer's error text names the address and the reason, never the form's values.
    if (!result.ok()) platform::logError(std::string(POST_ERROR_PREFIX) + result.error);
  });
}

void WebClient::setAccessToken(std::string token, std::string_view serverUrl) {
  mTokenServer = platform::parseUrl(serverUrl);
  if (token.empty() || !mTokenServer) return clearAccessToken();
  mAccessToken = std::move(token);
}

void WebClient::clearAccessToken() {
  mAccessToken.clear();
  mTokenServer.reset();
}

bool WebClient::carriesToken(std::string_view url) const {
  if (mAccessToken.empty() || !mTokenServer) return false;
  auto target = platform::parseUrl(url);
  return target && target->secure == mTokenServer->secure && target->port == mTokenServer->port &&
         target->host == mTokenServer->host;
}

}  // namespace rummy
