#pragma once
// Percent-encoding of query and form values, and the body of an application/x-www-form-urlencoded POST.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rummy::platform {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Keeps only the unreserved characters (letters, digits, "-._~"); every other byte becomes %XX, a blank
// included, so the result is safe in a query and in a form body alike.
std::string urlEncode(std::string_view value);

// "name=value&name=value" in the given order, names and values encoded.
std::string encodeForm(const FormFields& fields);

}  // namespace rummy::platform
