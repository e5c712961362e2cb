#pragma once
// The HTTP requests and answers the services work with: plain values, so that the many files behind the
// listener never compile Beast. Only the listener's session parses and writes them (HttpSession.cpp).

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::server {

enum class HttpMethod { Get, Head, Post, Put, Delete, Options, Other };

// The statuses rummy-server answers with; each goes out with its standard reason phrase.
enum class HttpStatus : unsigned {
  Ok = 200,
  NoContent = 204,
  MovedPermanently = 301,
  NotModified = 304,
  BadRequest = 400,
  Unauthorized = 401,
  Forbidden = 403,
  NotFound = 404,
  MethodNotAllowed = 405,
  PayloadTooLarge = 413,
  UriTooLong = 414,
  UnsupportedMediaType = 415,
  UpgradeRequired = 426,
  TooManyRequests = 429,
  InternalServerError = 500,
  ServiceUnavailable = 503,
};

// Shows the number in logs and test messages; a template, so that this header needs no <ostream>.
template <class Stream>
Stream& operator<<(Stream& out, HttpStatus status) {
  out << static_cast<unsigned>(status);
  return out;
}

// ASCII letters compared without their case, as HTTP compares field names and tokens.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

struct HttpField {
  std::string name;
  std::string value;
};

// Header fields in their order on the wire; names compare without regard to case, as HTTP has them.
class HttpHeaders {
 public:
  // The first value under `name`, empty when there is none.
  std::string_view get(std::string_view name) const {
    auto found = std::find_if(mFields.begin(), mFields.end(), [name](const HttpField& field) {
      return equalsIgnoringCase(field.name, name);
    });
    return found == mFields.end() ? std::string_view() : std::string_view(found->value);
  }
  // Replaces every field under `name` with one at the end, which is where Beast's `set` puts it too.
  void set(std::string_view name, std::string_view value) {
    std::erase_if(mFields, [name](const HttpField& field) { return equalsIgnoringCase(field.name, name); });
    add(name, value);
  }
  // Adds a field after the others, keeping those of the same name (a request's repeated fields).
  void add(std::string_view name, std::string_view value) {
    mFields.push_back({std::string(name), std::string(value)});
  }

  auto begin() const { return mFields.begin(); }
  auto end() const { return mFields.end(); }

 private:
  std::vector<HttpField> mFields;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string target{};
  unsigned version = 11;  // 10 for HTTP/1.0
  bool keepAlive = true;  // what the client asked for, from its version and Connection header
  HttpHeaders headers{};
  std::string body{};

  // The target without its query; the query without its '?', empty when there is none.
  std::string_view path() const { return std::string_view(target).substr(0, target.find('?')); }
  std::string_view query() const {
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string_view() : std::string_view(target).substr(mark + 1);
  }
};

struct HttpResponse {
  HttpStatus status = HttpStatus::Ok;
  HttpHeaders headers{};
  std::string body{};
  bool keepAlive = true;  // false: the connection closes once this answer is written
  // When set, the body is these bytes instead of `body`: one immutable copy that every answer sending it
  // refers to, so a file many slow clients fetch is held once, not once per connection.
  std::shared_ptr<const std::string> sharedBody{};

  std::string_view bodyBytes() const { return sharedBody ? std::string_view(*sharedBody) : body; }
};

}  // namespace rummy::server
