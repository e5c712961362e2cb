/*
 * Encodes form names and values separately, so the only bare '&' and '=' in a body are the
 * separators encodeForm adds.
 */
#include "platform/net/UrlEncoding.h"

namespace rummy::platform {

std::string urlEncode(std::string_view value) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (char c : value) {
    // A negative char would index outside HEX; as a byte, 0xE9 becomes "%E9".
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                      byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += HEX[byte >> 4];
      encoded += HEX[byte & 0x0f];
    }
  }
  return encoded;
}

std::string encodeForm(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Even a field with empty name and value has added its '=', so the body is empty only before
    // the first field.
    if (!body.empty()) body += '&';
    body += urlEncode(name);
    body += '=';
    body += urlEncode(value);
  }
  return body;
}

}  // namespace rummy::platform
