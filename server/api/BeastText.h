#pragma once
// Boost 1.74's Beast hands out boost::string_view; the API code works in std::string_view.

#include <boost/beast/core/string.hpp>

#include <string_view>

namespace rummy::api {

inline std::string_view stdView(boost::beast::string_view text) {
  return {text.data(), text.size()};
}
inline boost::beast::string_view beastView(std::string_view text) {
  return {text.data(), text.size()};
}

}  // namespace rummy::api
