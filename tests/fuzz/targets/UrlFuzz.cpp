// Addresses from outside: a configured server address and a redirect's Location. What is accepted can go
// into a request line and a Host header unchanged, and writes back to the same address.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/net/Url.h"

namespace {

void checkUsable(const rummy::platform::Url& url) {
  FUZZ_CHECK(!url.host.empty());
  FUZZ_CHECK(!url.target.empty() && url.target.front() == '/');
  for (const std::string& part : {url.host, url.target, url.hostHeader()}) {
    for (char c : part) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f);
  }
  auto again = rummy::platform::parseUrl(url.text());
  FUZZ_CHECK(again && again->host == url.host && again->port == url.port && again->target == url.target &&
             again->secure == url.secure);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzText(data, size);
  if (auto url = rummy::platform::parseUrl(text)) checkUsable(*url);
  static const auto base = rummy::platform::parseUrl("https://example.test:8443/a/b/c?q=1");
  FUZZ_CHECK(base);
  if (auto next = rummy::platform::resolveLocation(*base, text)) checkUsable(*next);
  return 0;
}
