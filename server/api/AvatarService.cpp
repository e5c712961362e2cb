/*
 * Serves a fixed set of PNG pictures from memory. The constructor paints and encodes them all
 * once, and handle() then looks one up by its exact file name and copies it into the answer, so a
 * request costs no painting. The map is filled in the constructor and only read after that.
 */
#include "api/AvatarService.h"

#include "api/JsonResponse.h"
#include "api/PngEncoding.h"
#include "api/StockProfiles.h"
#include "art/AvatarPainter.h"
#include "core/ConnectionQuota.h"

namespace rummy::api {

using server::HttpMethod;
using server::HttpStatus;

AvatarService::AvatarService(std::shared_ptr<ApiContext> context) : mContext(std::move(context)) {
  for (auto name : StockProfiles::AVATAR_NAMES)
    mPictures.emplace(std::string(name) + ".png", PngEncoding::encode(art::AvatarPainter::paint(name)));
}

bool AvatarService::handles(std::string_view path) const {
  return path.starts_with(StockProfiles::AVATAR_PATH);
}

const std::string* AvatarService::picture(std::string_view fileName) const {
  auto found = mPictures.find(fileName);
  return found == mPictures.end() ? nullptr : &found->second;
}

void AvatarService::handle(server::HttpRequest request, const server::HttpRequestInfo& info,
                           server::HttpReply reply) {
  const auto& cors = mContext->settings().corsOrigin;
  if (request.method == HttpMethod::Options)
    return reply(JsonResponse::preflight(request, "GET, HEAD, OPTIONS", cors));
  // Preflights are answered before this test, so they use up none of the address's request budget.
  if (!mContext->limiter().allow(server::perAddressKey(info.remoteAddress))) {
    auto response = JsonResponse::error(request, HttpStatus::TooManyRequests, "too many requests", cors);
    response.headers.set("Retry-After", "1");
    return reply(std::move(response));
  }
  if (request.method != HttpMethod::Get && request.method != HttpMethod::Head) {
    auto response = JsonResponse::error(request, HttpStatus::MethodNotAllowed, "method not allowed", cors);
    response.headers.set("Allow", "GET, HEAD, OPTIONS");
    return reply(std::move(response));
  }
  // The prefix is cut off by its length without being compared, so this relies on handles() having
  // accepted the path. What is left must equal a map key, ".png" included.
  const std::string* png = picture(request.path().substr(StockProfiles::AVATAR_PATH.size()));
  if (!png) return reply(JsonResponse::error(request, HttpStatus::NotFound, "no such avatar", cors));
  reply(JsonResponse::png(request, *png, cors));
}

}  // namespace rummy::api
