#pragma once
// Reading the social network's answer to a token check ("debug_token"): the token is taken as the user's
// only when the network says it is valid, for our app, and names the user.

#include <string_view>

#include "api/IdentityProvider.h"

namespace rummy::api {

// `status` is the answer's HTTP status: 5xx means the network could not answer (nothing may be assumed),
// anything else that is not a 200 with {"data": {"is_valid": true, "app_id", "user_id"}} is no valid token.
TokenCheck readDebugTokenAnswer(unsigned status, std::string_view body, std::string_view appId);

}  // namespace rummy::api
