#pragma once
// Every answer of the API services: JSON (or a picture) with the CORS and no-sniff headers, so a browser
// build of the game may call the API and no browser ever reads an answer as a page.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "core/HttpService.h"

namespace rummy::api {

class JsonResponse {
 public:
  // `body` is serialised with invalid UTF-8 replaced, so echoing a client's bytes cannot break the JSON.
  static server::HttpResponse make(const server::HttpRequest& request, server::HttpStatus status,
                                   const nlohmann::json& body, const std::string& corsOrigin);
  // {"error": message}
  static server::HttpResponse error(const server::HttpRequest& request, server::HttpStatus status,
                                    std::string_view message, const std::string& corsOrigin);
  // A PNG picture that clients may keep for a day.
  static server::HttpResponse png(const server::HttpRequest& request, const std::string& bytes,
                                  const std::string& corsOrigin);
  // Answer to a CORS preflight (OPTIONS).
  static server::HttpResponse preflight(const server::HttpRequest& request, std::string_view allowedMethods,
                                        const std::string& corsOrigin);
  // Sets the common headers and the length; a HEAD answer keeps the length and drops the body.
  static void finish(const server::HttpRequest& request, server::HttpResponse& response,
                     const std::string& corsOrigin);
};

}  // namespace rummy::api
