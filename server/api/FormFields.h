#pragma once
// application/x-www-form-urlencoded text, as in a query string or a form POST body.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rummy::api {

class FormFields {
 public:
  static constexpr std::size_t MAX_FIELDS = 32;

  // Decodes "a=1&b=x+y%21". Returns nothing and sets `error` on a bad escape, a field given twice or too
  // many fields; empty pairs ("a=1&&b=2") are skipped.
  static std::optional<std::map<std::string, std::string>> parse(std::string_view text, std::string& error);
  // The value of `name` in parsed fields, or nullptr when it is absent.
  static const std::string* field(const std::map<std::string, std::string>& fields, const std::string& name);
  // Percent-decoding with '+' as space; nothing on a malformed escape.
  static std::optional<std::string> decode(std::string_view text);
  // True when a request's Content-Type is absent or application/x-www-form-urlencoded (any parameters).
  static bool isFormContentType(std::string_view contentType);
  // Percent-encodes everything but unreserved characters (RFC 3986), so any value survives a round trip.
  static std::string encode(std::string_view text);
};

}  // namespace rummy::api
