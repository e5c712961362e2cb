// Query strings and form bodies as the game server reads them, and the checks every profile value passes:
// a parsed form encodes and parses back to the same fields, any text survives encode/decode, and what the
// checks accept is what they promise.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "api/FormFields.h"
#include "api/ProfileFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rummy::api::FormFields;
  using rummy::api::ProfileFields;
  const std::string_view text = fuzzText(data, size);

  auto decoded = FormFields::decode(FormFields::encode(text));
  FUZZ_CHECK(decoded && *decoded == text);

  std::string error;
  auto fields = FormFields::parse(text, error);
  if (!fields) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(fields->size() <= FormFields::MAX_FIELDS);
  std::string again;
  for (const auto& [key, value] : *fields) {
    again += (again.empty() ? "" : "&") + FormFields::encode(key) + "=" + FormFields::encode(value);

    if (ProfileFields::checkId(value).empty()) {
      FUZZ_CHECK(!value.empty() && value.size() <= ProfileFields::MAX_ID_LENGTH);
    }
    if (ProfileFields::checkAvatarUrl(value).empty()) {
      FUZZ_CHECK(value.size() <= ProfileFields::MAX_AVATAR_URL_LENGTH);
      FUZZ_CHECK(value.find_first_of(" \"<>\r\n") == std::string::npos);
    }
    if (ProfileFields::checkName(value).empty()) FUZZ_CHECK(value.find('\0') == std::string::npos);
    if (auto score = ProfileFields::parseScore(value)) {
      FUZZ_CHECK(*score >= -ProfileFields::MAX_SCORE && *score <= ProfileFields::MAX_SCORE);
      FUZZ_CHECK(ProfileFields::parseScore(std::to_string(*score)) == score);
    }
  }
  std::string againError;
  auto reparsed = FormFields::parse(again, againError);
  FUZZ_CHECK(reparsed && *reparsed == *fields);
  return 0;
}
