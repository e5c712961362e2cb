#pragma once
// Where the page came from: its origin ("https://cards.example.com") and the values of its query.

#include <optional>
#include <string>
#include <string_view>

namespace rummy::platform {

std::string pageOrigin();
// The decoded value of `name` in the page's query, or nothing when it is absent.
std::optional<std::string> pageQueryValue(std::string_view name);

}  // namespace rummy::platform
