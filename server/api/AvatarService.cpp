/*
 * Paints and encodes the stock avatars in the constructor, then answers requests from that map,
 * which nothing changes afterwards. handles() claims a path by its prefix and handle() relies on
 * that when it cuts the file name out. A request passes the preflight answer, the per-address
 * limit and the method check before the picture is looked up.
 */
#include "api/AvatarService.h"

#include "api/BeastText.h"
#include "api/JsonResponse.h"
#include "api/PngEncoding.h"
#include "api/StockProfiles.h"
#include "art/AvatarPainter.h"

namespace rummy::api {

namespace http = boost::beast::http;

AvatarService::AvatarService(std::shared_ptr<ApiContext> context) : mContext(std::move(context)) {
  // The key is the file name as it stands in the address, so avatar "F06" is stored under
  // "F06.png" and a request needs no name parsing.
  for (auto name : StockProfiles::AVATAR_NAMES)
    mPictures.emplace(std::string(name) + ".png", PngEncoding::encode(art::AvatarPainter::paint(name)));
}

bool AvatarService::handles(std::string_view path) const {
  return path.starts_with(StockProfiles::AVATAR_PATH);
}

const std::string* AvatarService::picture(std::string_view fileName) const {
  // The map's transparent std::less<> lets a string_view be looked up without building a string.
  // The returned pointer stays good for the life of the service, since no entry is erased or
  // replaced.
  auto found = mPictures.find(fileName);
  return found == mPictures.end() ? nullptr : &found->second;
}

void AvatarService::handle(server::HttpRequest request, const server::HttpRequestInfo& info,
                           server::HttpReply reply) {
  const auto& cors = mContext->settings().corsOrigin;
  // Answered ahead of the limiter, so a browser's preflight takes nothing from the address's
  // budget.
  if (request.method() == http::verb::options)
    return reply(JsonResponse::preflight(request, "GET, HEAD, OPTIONS", cors));
  if (!mContext->limiter().allow(info.remoteAddress)) {
    auto response = JsonResponse::error(request, http::status::too_many_requests, "too many requests", cors);
    response.set(http::field::retry_after, "1");
    return reply(std::move(response));
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    auto response =
        JsonResponse::error(request, http::status::method_not_allowed, "method not allowed", cors);
    response.set(http::field::allow, "GET, HEAD, OPTIONS");
    return reply(std::move(response));
  }
  std::string_view target = stdView(request.target());
  // Without a '?' find() gives npos and substr() keeps the whole target.
  auto path = target.substr(0, target.find('?'));
  // Needs a path that handles() accepted: substr() throws when the path is shorter than the
  // prefix.
  const std::string* png = picture(path.substr(StockProfiles::AVATAR_PATH.size()));
  if (!png) return reply(JsonResponse::error(request, http::status::not_found, "no such avatar", cors));
  reply(JsonResponse::png(request, *png, cors));
}

}  // namespace rummy::api
