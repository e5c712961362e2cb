#pragma once
// An answer's status line and header fields as they go on the wire, written straight into a buffer that the
// connection keeps from one answer to the next: an answer builds no header structure of its own.

#include "HttpMessage.h"

#include <string>
#include <string_view>

namespace rummy::server {

std::string_view reasonPhrase(HttpStatus status);

// Replaces `out` with the head of `response` to a request of HTTP `version` (10 or 11). Content-Length is
// the body's unless the service set one (the answer to HEAD carries the GET's); a 204 or 304 has none.
// Server names rummy-server unless the service named itself. `keepAlive` false closes an HTTP/1.1
// connection; true keeps an HTTP/1.0 one.
void writeAnswerHead(const HttpResponse& response, unsigned version, bool keepAlive, std::string& out);

}  // namespace rummy::server
