/*
 * Turns the HTTP status and JSON body of a token check into a TokenCheck. A 5xx status is settled
 * first as Unavailable, and whatever then fails a test on shape or content is Invalid.
 */
#include "api/DebugTokenAnswer.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace rummy::api {

namespace {

// Ids arrive as strings, but an integer is read as its decimal text rather than refused.
std::string idText(const nlohmann::json& value) {
  // Other JSON types fall through to an empty text, which the caller rejects as a user id.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

}  // namespace

TokenCheck readDebugTokenAnswer(unsigned status, std::string_view body, std::string_view appId) {
  if (status >= 500) return TokenCheck{TokenCheck::Outcome::Unavailable, {}};
  // With exceptions switched off, a body that is not JSON comes back as a discarded value instead
  // of throwing.
  auto answer = nlohmann::json::parse(body, nullptr, false);
  if (status != 200 || answer.is_discarded() || !answer.is_object() || !answer.contains("data") ||
      !answer["data"].is_object())
    return TokenCheck{TokenCheck::Outcome::Invalid, {}};
  const auto& data = answer["data"];
  const auto isValid = data.find("is_valid");
  // The order matters: `data` is const, and operator[] on a const object must not be given a
  // missing key, so each contains() stands before its lookup.
  bool valid = isValid != data.end() && isValid->is_boolean() && isValid->get<bool>() &&
               data.contains("app_id") && idText(data["app_id"]) == appId && data.contains("user_id") &&
               !idText(data["user_id"]).empty();
  if (!valid) return TokenCheck{TokenCheck::Outcome::Invalid, {}};
  return TokenCheck{TokenCheck::Outcome::Valid, idText(data["user_id"])};
}

}  // namespace rummy::api
