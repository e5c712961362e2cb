#pragma once
// What a complete answer means to the client: a body to hand over, a redirect to follow, or a failure.
// Kept apart from the exchange's sockets so that it can be checked on any bytes a server might send.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/Url.h"

namespace rummy::platform {

// Headers beyond this are refused: no honest answer of ours comes near it.
constexpr std::uint32_t MAX_RESPONSE_HEADER_BYTES = 32u * 1024u;

struct HttpResponseVerdict {
  enum class Kind { Success, Redirect, Failure };
  Kind kind = Kind::Failure;
  int status = 0;
  std::optional<Url> next;     // Redirect: where to go
  bool continueAsGet = false;  // Redirect: 303, and 301/302 after a POST, drop the form as browsers do
  std::string error;           // Failure: one line
};

HttpResponseVerdict judgeHttpResponse(
    const boost::beast::http::response<boost::beast::http::string_body>& response, const Url& answeredBy,
    bool isPost, int redirectsSoFar, int maxRedirects);

}  // namespace rummy::platform
