#pragma once
// /api/rummy_server.php: the game server's three commands.
//   GET  ?command=getRandomPlayers&id=N   up to 5 random profiles, never the requester's own
//   GET  ?command=getPlayer&id=ID         the stored profile, or an empty list
//   POST command=setPlayerProfile&name&id&avatarUrl&score&access_token
//        creates or updates the profile under id, only when the identity provider names id as the
//        token's owner; answered after the write is durable.
// Answers are {"Profiles":{"player":[{"name","avatarUrl","score","id"}...]}}; errors {"error": "..."}.

#include <map>
#include <string>

#include "api/ApiContext.h"
#include "core/HttpService.h"

namespace rummy::api {

class ProfileApiService : public server::HttpService {
 public:
  static constexpr std::string_view PATH = "/api/rummy_server.php";
  static constexpr std::size_t MAX_TARGET_LENGTH = 4096;
  static constexpr std::size_t MAX_BODY_LENGTH = 8192;
  static constexpr std::size_t MAX_TOKEN_LENGTH = 4096;
  static constexpr int RANDOM_PROFILES = 5;

  explicit ProfileApiService(std::shared_ptr<ApiContext> context) : mContext(std::move(context)) {}

  bool handles(std::string_view path) const override { return path == PATH; }
  void handle(server::HttpRequest request, const server::HttpRequestInfo& info,
              server::HttpReply reply) override;
  void appendMetrics(std::string& out) const override { mContext->appendMetrics(out); }
  std::string healthProblem() const override { return mContext->healthProblem(); }
  void shutdown() override { mContext->shutdown(); }

 private:
  using Fields = std::map<std::string, std::string>;

  server::HttpResponse getRandomPlayers(const server::HttpRequest& request,
                                        const server::HttpRequestInfo& info, const Fields& fields);
  server::HttpResponse getPlayer(const server::HttpRequest& request, const server::HttpRequestInfo& info,
                                 const Fields& fields);
  void setPlayerProfile(server::HttpRequest request, const server::HttpRequestInfo& info,
                        const Fields& fields, server::HttpReply reply);

  server::HttpResponse error(const server::HttpRequest& request, server::HttpStatus status,
                             std::string_view message);
  // The profile list answer; stored server paths become absolute addresses.
  server::HttpResponse profileList(const server::HttpRequest& request, const server::HttpRequestInfo& info,
                                   const std::vector<store::Profile>& profiles);
  std::string publicBase(const server::HttpRequestInfo& info) const;
  // Why `url` is no picture address for other players, empty when it is one.
  std::string checkPicture(std::string_view url, const server::HttpRequestInfo& info) const;

  std::shared_ptr<ApiContext> mContext;  // shared by the API services; the last one alive closes it
};

}  // namespace rummy::api
