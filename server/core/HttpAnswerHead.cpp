/*
 * Builds the text of an answer's head in a caller's string: status line, the response's own fields
 * in their order, then the fields the response did not set itself. One pass over the fields both
 * writes them and notes which defaults are still needed.
 */
#include "HttpAnswerHead.h"

#include <charconv>

namespace rummy::server {

std::string_view reasonPhrase(HttpStatus status) {
  switch (status) {
    case HttpStatus::Ok:
      return "OK";
    case HttpStatus::NoContent:
      return "No Content";
    case HttpStatus::MovedPermanently:
      return "Moved Permanently";
    case HttpStatus::NotModified:
      return "Not Modified";
    case HttpStatus::BadRequest:
      return "Bad Request";
    case HttpStatus::Unauthorized:
      return "Unauthorized";
    case HttpStatus::Forbidden:
      return "Forbidden";
    case HttpStatus::NotFound:
      return "Not Found";
    case HttpStatus::MethodNotAllowed:
      return "Method Not Allowed";
    case HttpStatus::PayloadTooLarge:
      return "Payload Too Large";
    case HttpStatus::UriTooLong:
      return "URI Too Long";
    case HttpStatus::UnsupportedMediaType:
      return "Unsupported Media Type";
    case HttpStatus::UpgradeRequired:
      return "Upgrade Required";
    case HttpStatus::TooManyRequests:
      return "Too Many Requests";
    case HttpStatus::InternalServerError:
      return "Internal Server Error";
    case HttpStatus::ServiceUnavailable:
      return "Service Unavailable";
  }
  // Reached by a value cast to HttpStatus that has no enumerator.
  return "Unknown";
}

namespace {

void appendNumber(std::string& out, std::size_t value) {
  // A 64-bit number has at most 20 digits, so to_chars cannot run out of room and its error code
  // needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

}  // namespace

void writeAnswerHead(const HttpResponse& response, unsigned version, bool keepAlive, std::string& out) {
  // `clear` normally leaves the capacity in place, so later heads seldom allocate.
  out.clear();
  out += version >= 11 ? "HTTP/1.1 " : "HTTP/1.0 ";
  appendNumber(out, static_cast<unsigned>(response.status));
  out += ' ';
  out += reasonPhrase(response.status);
  out += "\r\n";
  bool namesServer = false;
  bool setsLength = false;
  for (const auto& field : response.headers) {
    namesServer = namesServer || equalsIgnoringCase(field.name, "Server");
    setsLength = setsLength || equalsIgnoringCase(field.name, "Content-Length");
    appendField(out, field.name, field.value);
  }
  // HTTP/1.1 keeps a connection by default and HTTP/1.0 closes it, so the field is written only
  // where the outcome differs from the version's default.
  if (version >= 11 && !keepAlive) appendField(out, "Connection", "close");
  if (version < 11 && keepAlive) appendField(out, "Connection", "keep-alive");
  if (!namesServer) appendField(out, "Server", "rummy-server");
  const bool bodiless =
      response.status == HttpStatus::NoContent || response.status == HttpStatus::NotModified;
  // An empty body still gets "Content-Length: 0"; without a length, a client on a kept connection
  // could not tell where the answer ends.
  if (!setsLength && !bodiless) {
    out += "Content-Length: ";
    appendNumber(out, response.bodyBytes().size());
    out += "\r\n";
  }
  // The empty line ends the head, so nothing may be appended as a field after it.
  out += "\r\n";
}

}  // namespace rummy::server
