#pragma once
// Where Redis is: "redis://[:password@]host[:port][/db]". The password is kept apart so that the address
// can be logged.

#include <optional>
#include <string>

namespace rummy::redis {

struct RedisAddress {
  std::string host;
  int port = 6379;
  int database = 0;
  std::string password;  // never logged

  // Nothing when `url` is not such an address; `error` says why.
  static std::optional<RedisAddress> parse(const std::string& url, std::string& error);
  // "host:port/db", without the password.
  std::string display() const;
};

}  // namespace rummy::redis
