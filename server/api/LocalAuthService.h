#pragma once
// The local identity provider's endpoints, served only when it is the configured provider:
//   POST /auth/local/login   first_name=...           -> {"id","first_name","access_token"}
//   GET  /auth/local/me?fields=first_name             -> {"id","first_name"}
// The token goes in an "Authorization: Bearer" header or an access_token query field, as with the
// social network's graph requests.

#include "api/ApiContext.h"
#include "core/HttpService.h"

namespace rummy::api {

class LocalAuthService : public server::HttpService {
 public:
  static constexpr std::string_view PREFIX = "/auth/local/";

  explicit LocalAuthService(std::shared_ptr<ApiContext> context) : mContext(std::move(context)) {}

  bool handles(std::string_view path) const override { return path.starts_with(PREFIX); }
  void handle(server::HttpRequest request, const server::HttpRequestInfo& info,
              server::HttpReply reply) override;
  void shutdown() override { mContext->shutdown(); }

 private:
  void login(server::HttpRequest request, server::HttpReply reply);
  void me(server::HttpRequest request, server::HttpReply reply);
  server::HttpResponse error(const server::HttpRequest& request, server::HttpStatus status,
                             std::string_view message, std::string_view allow = {});

  std::shared_ptr<ApiContext> mContext;  // shared by the API services; the last one alive closes it
};

}  // namespace rummy::api
