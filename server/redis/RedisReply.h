#pragma once
// One reply of Redis, copied out of hiredis's reply tree so that it outlives the callback.

#include <cstdint>
#include <string>
#include <vector>

namespace rummy::redis {

struct RedisReply {
  enum class Type { Nil, Integer, Text, Error, Array };

  Type type = Type::Nil;
  std::int64_t integer = 0;
  std::string text;  // a bulk string, a status ("OK") or an error's message
  std::vector<RedisReply> elements;

  bool isError() const { return type == Type::Error; }
};

}  // namespace rummy::redis
