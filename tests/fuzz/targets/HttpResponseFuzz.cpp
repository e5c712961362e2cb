// An HTTP answer as the game's client reads it: the parser with the client's limits, then what the client
// makes of it. Success is only a 2xx with a body inside the limit; a redirect only to a usable address.

// GCC 12 with the sanitizers warns falsely that Beast's parser reads its optional body limit uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <boost/beast/http/parser.hpp>

#include "FuzzCheck.h"
#include "platform/net/HttpResponseVerdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace http = boost::beast::http;
  using rummy::platform::HttpResponseVerdict;
  constexpr std::size_t BODY_LIMIT = 64 * 1024;

  // As the client reads: the headers alone first and a declared length checked against the limit, then
  // the body (Beast loses its own body-limit error when the headers and body bytes come in one piece).
  http::response_parser<http::string_body> parser;
  parser.header_limit(rummy::platform::MAX_RESPONSE_HEADER_BYTES);
  parser.body_limit(BODY_LIMIT);
  boost::system::error_code error;
  const std::size_t headerBytes = parser.put(boost::asio::buffer(data, size), error);
  if (error || !parser.is_header_done()) return 0;
  if (auto length = parser.content_length(); length && *length > BODY_LIMIT) return 0;
  parser.eager(true);
  if (!parser.is_done()) parser.put(boost::asio::buffer(data + headerBytes, size - headerBytes), error);
  if (!error && !parser.is_done()) parser.put_eof(error);
  if (error || !parser.is_done()) return 0;

  static const auto base = rummy::platform::parseUrl("http://127.0.0.1:8080/api/rummy_server.php?x=1");
  FUZZ_CHECK(base);
  const auto& response = parser.get();
  for (bool isPost : {false, true}) {
    HttpResponseVerdict verdict = rummy::platform::judgeHttpResponse(response, *base, isPost, 0, 5);
    const int status = static_cast<int>(response.result_int());
    FUZZ_CHECK(verdict.status == status);
    switch (verdict.kind) {
      case HttpResponseVerdict::Kind::Success:
        FUZZ_CHECK(status >= 200 && status <= 299);
        FUZZ_CHECK(response.body().size() <= BODY_LIMIT);
        break;
      case HttpResponseVerdict::Kind::Redirect: {
        FUZZ_CHECK(verdict.next);
        auto again = rummy::platform::parseUrl(verdict.next->text());
        FUZZ_CHECK(again && again->host == verdict.next->host && again->port == verdict.next->port &&
                   again->target == verdict.next->target && again->secure == verdict.next->secure);
        FUZZ_CHECK(!verdict.continueAsGet || isPost || status == 303);
        break;
      }
      case HttpResponseVerdict::Kind::Failure:
        FUZZ_CHECK(!verdict.error.empty());
        break;
    }
    FUZZ_CHECK(rummy::platform::judgeHttpResponse(response, *base, isPost, 5, 5).kind !=
               HttpResponseVerdict::Kind::Redirect);
  }
  return 0;
}
