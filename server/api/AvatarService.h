#pragma once
// GET /avatars/<name>.png: the stock profile pictures, painted once at start and encoded as PNG, so the
// server ships no picture files. Any query (the game's loaders append a size) is ignored.

#include <map>
#include <string>

#include "api/ApiContext.h"
#include "core/HttpService.h"

namespace rummy::api {

class AvatarService : public server::HttpService {
 public:
  explicit AvatarService(std::shared_ptr<ApiContext> context);

  bool handles(std::string_view path) const override;
  void handle(server::HttpRequest request, const server::HttpRequestInfo& info,
              server::HttpReply reply) override;
  void shutdown() override { mContext->shutdown(); }

  // The PNG under `fileName` ("F06.png"), or nullptr.
  const std::string* picture(std::string_view fileName) const;

 private:
  std::shared_ptr<ApiContext> mContext;  // shared by the API services; the last one alive closes it
  std::map<std::string, std::string, std::less<>> mPictures;
};

}  // namespace rummy::api
