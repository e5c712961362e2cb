#pragma once
// Between Beast's messages and the plain ones of HttpMessage.h, for the few files that read and write HTTP
// on a socket: the listener's session, and the WebSocket endpoints that answer an upgrade.

#include "HttpMessage.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace rummy::server {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;

// verb::unknown for HttpMethod::Other: Beast cannot write a method it does not know.
boost::beast::http::verb beastVerb(HttpMethod method);

HttpRequest fromBeast(BeastRequest request);
// The request as it was read, its fields in their order (the WebSocket handshake reads it again).
BeastRequest toBeast(const HttpRequest& request);

}  // namespace rummy::server
