// The stored settings file: refused with a reason, or the values that read well, which write and read
// back the same (and without error).

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/store/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rummy::platform;
  std::string error;
  auto values = parseSettingsFile(fuzzText(data, size), error);
  if (!values) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const std::string written = formatSettingsFile(*values);
  std::string againError;
  auto again = parseSettingsFile(written, againError);
  FUZZ_CHECK(again && againError.empty());
  // Bytes that are not valid UTF-8 are replaced when written, which may merge keys: then only the
  // values that came back are compared.
  const bool replaced = written.find("\xEF\xBF\xBD") != std::string::npos;
  if (!replaced) FUZZ_CHECK(again->size() == values->size() && formatSettingsFile(*again) == written);
  for (const auto& [key, value] : *values) {
    auto found = again->find(key);
    if (found == again->end()) {
      FUZZ_CHECK(replaced);
      continue;
    }
    if (!std::holds_alternative<std::string>(value)) FUZZ_CHECK(replaced || found->second == value);
  }
  return 0;
}
