// The social network's answer to a token check, as the server reads it: the first two bytes are the HTTP
// status, the rest the body. A token is taken as a user's only from a 200 that names the user for our app.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "api/DebugTokenAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rummy::api::TokenCheck;
  if (size < 2) return 0;
  const unsigned status = (data[0] | (data[1] << 8)) % 600;
  const std::string_view body = fuzzText(data + 2, size - 2);
  const TokenCheck check = rummy::api::readDebugTokenAnswer(status, body, "4242");
  if (check.outcome == TokenCheck::Outcome::Valid) {
    FUZZ_CHECK(status == 200);
    FUZZ_CHECK(!check.userId.empty());
    FUZZ_CHECK(body.find("4242") != std::string_view::npos);
  } else {
    FUZZ_CHECK(check.userId.empty());
    FUZZ_CHECK((check.outcome == TokenCheck::Outcome::Unavailable) == (status >= 500));
  }
  return 0;
}
