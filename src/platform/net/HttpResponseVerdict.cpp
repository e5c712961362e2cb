/*
 * Sorts a complete response by its status into a redirect to follow, a failure with a one-line
 * reason, or a success, keeping no state between calls. The redirect statuses are settled first,
 * so the 2xx test further down sees none of them. The caller supplies the hop count, its limit,
 * and the address that answered, against which a relative Location is resolved.
 */
#include "platform/net/HttpResponseVerdict.h"

#include <string_view>

namespace rummy::platform {

namespace http = boost::beast::http;

namespace {

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponseVerdict failure(int status, std::string error) {
  HttpResponseVerdict verdict;
  verdict.status = status;
  verdict.error = std::move(error);
  return verdict;
}

}  // namespace

HttpResponseVerdict judgeHttpResponse(const http::response<http::string_body>& response,
                                      const Url& answeredBy, bool isPost, int redirectsSoFar,
                                      int maxRedirects) {
  const int status = static_cast<int>(response.result_int());
  if (isRedirect(status)) {
    auto location = response.find(http::field::location);
    if (location == response.end())
      return failure(status, "HTTP " + std::to_string(status) + " without a Location");
    // With a limit of 5, the redirect that arrives when 5 were already followed is refused; a
    // limit of 0 refuses the first.
    if (redirectsSoFar >= maxRedirects) {
      return failure(status, "more than " + std::to_string(maxRedirects) + " redirects");
    }
    auto next =
        resolveLocation(answeredBy, std::string_view(location->value().data(), location->value().size()));
    if (!next) return failure(status, "redirect to an unusable address");
    HttpResponseVerdict verdict;
    verdict.kind = HttpResponseVerdict::Kind::Redirect;
    verdict.status = status;
    verdict.next = std::move(next);
    // 307 and 308 leave this false even after a POST.
    verdict.continueAsGet = status == 303 || ((status == 301 || status == 302) && isPost);
    return verdict;
  }
  // A 3xx that isRedirect does not list, such as 304, ends here as a failure.
  if (status < 200 || status > 299) {
    return failure(status, "HTTP " + std::to_string(status) + " " + std::string(response.reason()));
  }
  HttpResponseVerdict verdict;
  verdict.kind = HttpResponseVerdict::Kind::Success;
  verdict.status = status;
  return verdict;
}

}  // namespace rummy::platform
