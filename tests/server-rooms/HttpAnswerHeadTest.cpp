// The head of an answer as the listener writes it: its length, connection and server fields by case.

#include "HttpAnswerHead.h"

#include <gtest/gtest.h>

namespace rummy::server {
namespace {

// Fields are added in the order given, which the expected heads below rely on.
HttpResponse answer(HttpStatus status, std::string body, std::vector<HttpField> fields = {}) {
  HttpResponse response{.status = status, .body = std::move(body)};
  for (const auto& field : fields) response.headers.add(field.name, field.value);
  return response;
}

TEST(HttpAnswerHead, WritesTheStatusTheFieldsAndWhatHttpNeedsBesides) {
  struct Case {
    const char* what;
    HttpResponse response;
    unsigned version;
    bool keepAlive;
    const char* head;
  };
  // HTTP/1.1 keeps a connection by default and HTTP/1.0 closes it, so Connection is written only
  // where the answer departs from that default. A length or Server field set by the service, in
  // either letter case, replaces the generated one: the HEAD row keeps 1400000 over an empty body.
  const Case cases[] = {
      {"a kept HTTP/1.1 answer", answer(HttpStatus::Ok, "ok", {{"Content-Type", "text/plain"}}), 11, true,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nServer: rummy-server\r\nContent-Length: 2\r\n\r\n"},
      {"HTTP/1.1 closing", answer(HttpStatus::NotFound, "{}"), 11, false,
       "HTTP/1.1 404 Not Found\r\nConnection: close\r\nServer: rummy-server\r\nContent-Length: 2\r\n\r\n"},
      {"HTTP/1.0 kept", answer(HttpStatus::Ok, ""), 10, true,
       "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nServer: rummy-server\r\nContent-Length: 0\r\n\r\n"},
      {"HTTP/1.0 closing", answer(HttpStatus::TooManyRequests, "x"), 10, false,
       "HTTP/1.0 429 Too Many Requests\r\nServer: rummy-server\r\nContent-Length: 1\r\n\r\n"},
      {"the service's own length (HEAD) and server",
       answer(HttpStatus::Ok, "", {{"content-length", "1400000"}, {"Server", "other"}}), 11, true,
       "HTTP/1.1 200 OK\r\ncontent-length: 1400000\r\nServer: other\r\n\r\n"},
      {"no length on 204", answer(HttpStatus::NoContent, ""), 11, true,
       "HTTP/1.1 204 No Content\r\nServer: rummy-server\r\n\r\n"},
      {"no length on 304", answer(HttpStatus::NotModified, "", {{"ETag", "\"1\""}}), 11, true,
       "HTTP/1.1 304 Not Modified\r\nETag: \"1\"\r\nServer: rummy-server\r\n\r\n"},
  };
  // One string serves all rows and starts with stale text: writeAnswerHead must replace its
  // content, since appending would fail the first comparison.
  std::string head = "left over from the previous answer";
  for (const auto& c : cases) {
    writeAnswerHead(c.response, c.version, c.keepAlive, head);
    EXPECT_EQ(head, c.head) << c.what;
  }
}

TEST(HttpAnswerHead, ASharedBodyIsMeasuredLikeAnOwnedOne) {
  HttpResponse response{.status = HttpStatus::Ok};
  // The owned body stays empty, so a length taken from it would read 0; 12345 can come only from
  // sharedBody.
  response.sharedBody = std::make_shared<const std::string>(12345, 'x');
  std::string head;
  writeAnswerHead(response, 11, true, head);
  // The line breaks on both sides make this match a whole field, not the start of a longer number.
  EXPECT_NE(head.find("\r\nContent-Length: 12345\r\n"), std::string::npos) << head;
}

}  // namespace
}  // namespace rummy::server
