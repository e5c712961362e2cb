/*
 * Reads and writes form-encoded text. parse() splits at '&' and '=' first and hands each half to
 * decode(), so an escaped separator such as "%26" stays part of its value. One bad pair refuses
 * the whole text, and the caller gets no partial fields. encode() is the reverse for a single
 * value.
 */
#include "api/FormFields.h"

#include <cctype>

namespace rummy::api {
namespace {

// -1 marks a character that is no hex digit, which decode() treats as a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> FormFields::decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits are bounds-checked, so an escape cut off by the end of the text ("%4") is
      // refused and not read past.
      int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      // "%21" gives 2 * 16 + 1 = 33, the character '!'.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string>> FormFields::parse(std::string_view text,
                                                                    std::string& error) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    auto end = text.find('&');
    auto pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (pair.empty()) continue;
    // Splits at the first '=' alone: "a=b=c" is field "a" with value "b=c", and a bare "a" is a
    // field with an empty value.
    auto equals = pair.find('=');
    auto key = decode(pair.substr(0, equals));
    auto value = decode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (!key || !value) {
      error = "malformed percent-encoding";
      return std::nullopt;
    }
    // Tested before the insert, so 32 fields pass and a 33rd non-empty pair is refused.
    if (fields.size() == MAX_FIELDS) {
      error = "too many fields";
      return std::nullopt;
    }
    // emplace() leaves an existing key untouched and reports false. Keys are compared after
    // decoding, so "a=1&%61=2" counts as a repeat.
    if (!fields.emplace(std::move(*key), std::move(*value)).second) {
      error = "a field is given more than once";
      return std::nullopt;
    }
  }
  return fields;
}

const std::string* FormFields::field(const std::map<std::string, std::string>& fields,
                                     const std::string& name) {
  auto found = fields.find(name);
  return found == fields.end() ? nullptr : &found->second;
}

bool FormFields::isFormContentType(std::string_view contentType) {
  if (contentType.empty()) return true;
  // Drops parameters such as "; charset=UTF-8", then the spaces left before the semicolon.
  auto media = contentType.substr(0, contentType.find(';'));
  while (!media.empty() && media.back() == ' ') media.remove_suffix(1);
  constexpr std::string_view FORM = "application/x-www-form-urlencoded";
  if (media.size() != FORM.size()) return false;
  // FORM is all lower case, so lowering the other side is enough. The cast keeps bytes above 127
  // from reaching tolower() as negative values, which is undefined.
  for (std::size_t i = 0; i < FORM.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(media[i])) != FORM[i]) return false;
  return true;
}

std::string FormFields::encode(std::string_view text) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127: 0xE9 becomes "%E9".
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += DIGITS[c >> 4];
      out += DIGITS[c & 15];
    }
  }
  return out;
}

}  // namespace rummy::api
