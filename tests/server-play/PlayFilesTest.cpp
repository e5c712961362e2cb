/*
 * Runs PlayFiles against a small web root built in a temporary folder and checks the HTTP answers
 * it gives for paths under /play. The fixture writes the files anew for each of its tests,
 * including bait that must not be served: a hidden file, a file beside the root and a link to it.
 * Most requests go through a helper that builds a new PlayFiles for each one, so those answers
 * depend on the disk and the request alone. The test of shared bodies keeps one instance instead,
 * and the last test runs without a root. Modification times are set by hand wherever the outcome
 * depends on which file is newer.
 */
#include "play/PlayFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform-services/TempFolder.h"

namespace rummy::play {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using server::HttpMethod;
using server::HttpStatus;

// The stream is a temporary, so the file is flushed and closed when the statement ends; a
// last_write_time set afterwards is not overwritten by a late flush. An existing file is
// truncated, which lets a test replace one.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Copies the value, so the result stays valid after the response is gone. The tests compare with
// "" to say that a header is not set.
std::string header(const server::HttpResponse& response, std::string_view name) {
  return std::string(response.headers.get(name));
}

class PlayFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.path() / "play";
    writeFile(root / "index.html", "<!doctype html>page");
    writeFile(root / "rummy.js", "var js;");
    // The length is given because the literal starts with a NUL: without it the string would end
    // there and the file would be empty.
    writeFile(root / "rummy.wasm", std::string("\0asm", 4));
    writeFile(root / "rummy.data", "fonts");
    writeFile(root / "assets" / "note.txt", "nested");
    writeFile(root / ".hidden", "secret");
    writeFile(folder.path() / "outside.txt", "outside the root");
    fs::create_symlink(folder.path() / "outside.txt", root / "link.txt");
    // The gzip copy is written after its file, as the build does.
    fs::last_write_time(root / "rummy.js", fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Its file was set back an hour, so this copy is clearly the newer one even where the file
    // system keeps coarse timestamps.
    writeFile(root / "rummy.js.gz", "gzipped js");
  }

  // Returns the answer to one request. The callback fills a local by reference and the local is
  // returned right after handle(), so this relies on the reply arriving before handle() returns.
  server::HttpResponse send(HttpMethod method, const std::string& target,
                            std::vector<std::pair<std::string, std::string>> headers = {}) {
    PlayFiles files(root);
    server::HttpRequest request{.method = method, .target = target};
    for (auto& [name, value] : headers) request.headers.set(name, value);
    server::HttpResponse answer;
    int replies = 0;
    files.handle(std::move(request), {}, [&](server::HttpResponse response) {
      answer = std::move(response);
      ++replies;
    });
    // Catches both a missing reply and a doubled one. ASSERT_EQ would not compile here, as it
    // returns void from a function that has a result.
    EXPECT_EQ(replies, 1) << target;
    return answer;
  }

  TempFolder folder;
  fs::path root;
};

TEST_F(PlayFilesTest, ServesTheBuildWithItsTypes) {
  struct Case {
    std::string target, type, body;
  };
  const std::vector<Case> cases = {
      {"/play/", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/play/index.html?v=2", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/play/rummy.js", "text/javascript; charset=utf-8", "var js;"},
      {"/play/rummy.wasm", "application/wasm", std::string("\0asm", 4)},
      {"/play/rummy.data", "application/octet-stream", "fonts"},
      {"/play/assets/note.txt", "text/plain; charset=utf-8", "nested"},
      {"/play/assets/", "", ""},  // no index.html there
  };
  for (const auto& c : cases) {
    auto response = send(HttpMethod::Get, c.target);
    // An empty type marks a target that must give 404.
    if (c.type.empty()) {
      EXPECT_EQ(response.status, HttpStatus::NotFound) << c.target;
      continue;
    }
    EXPECT_EQ(response.status, HttpStatus::Ok) << c.target;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.target;
    EXPECT_EQ(response.bodyBytes(), c.body) << c.target;
    EXPECT_EQ(header(response, "Cache-Control"), "no-cache") << c.target;
    EXPECT_FALSE(header(response, "ETag").empty()) << c.target;
    // rummy.js has a current gzip copy beside it, but the request names no accepted encoding, so
    // the plain file is due.
    EXPECT_EQ(header(response, "Content-Encoding"), "") << c.target;
  }
}

// The attempts spell the way out as plain dots, as percent escapes in either case, with
// backslashes (%5c) and as absolute paths after a second slash; others try a NUL (%00) or a broken
// escape. Each must get the same 404 as a file that is merely missing.
TEST_F(PlayFilesTest, NothingOutsideTheRootOrHiddenIsServed) {
  const std::vector<std::string> attempts = {
      "/play/../outside.txt",
      "/play/%2e%2e/outside.txt",
      "/play/%2E%2E%2Foutside.txt",
      "/play/assets/../../outside.txt",
      "/play/assets/%2e%2e/%2e%2e/outside.txt",
      "/play/..%5coutside.txt",
      "/play/assets\\..\\..\\outside.txt",
      "/play//etc/passwd",
      "/play/%2fetc%2fpasswd",
      "/play/.hidden",
      "/play/%2ehidden",
      "/play/./index.html",
      "/play/index.html%00.txt",
      "/play/link.txt",  // a symbolic link leading out of the root
      "/play/%zz",
      "/play/%2",
      "/play/missing.js",
  };
  for (const auto& target : attempts) {
    auto response = send(HttpMethod::Get, target);
    EXPECT_EQ(response.status, HttpStatus::NotFound) << target;
    // The body is searched as well, since an error status alone would not show that the content
    // stayed out.
    EXPECT_EQ(response.bodyBytes().find("outside the root"), std::string::npos) << target;
    EXPECT_EQ(response.bodyBytes().find("secret"), std::string::npos) << target;
  }
}

TEST_F(PlayFilesTest, GzipCopyOnlyWhenAcceptedAndCurrent) {
  auto gzipped = send(HttpMethod::Get, "/play/rummy.js", {{"Accept-Encoding", "br, gzip;q=0.8"}});
  EXPECT_EQ(gzipped.bodyBytes(), "gzipped js");
  EXPECT_EQ(header(gzipped, "Content-Encoding"), "gzip");
  EXPECT_EQ(header(gzipped, "Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(header(gzipped, "Vary"), "Accept-Encoding");

  // No encoding at all, a different one only, and gzip refused by a zero weight in two spellings.
  for (std::string refused : {"", "br", "gzip;q=0", "identity, gzip;q=0.0"}) {
    auto plain = send(HttpMethod::Get, "/play/rummy.js", {{"Accept-Encoding", refused}});
    EXPECT_EQ(plain.bodyBytes(), "var js;") << refused;
    EXPECT_EQ(header(plain, "Content-Encoding"), "") << refused;
  }

  // A gzip copy older than its file belongs to an earlier build.
  writeFile(root / "rummy.data.gz", "old");
  // Must follow the write, which sets the time to now. rummy.data itself was written moments ago
  // in SetUp, so the copy is about an hour older.
  fs::last_write_time(root / "rummy.data.gz", fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(send(HttpMethod::Get, "/play/rummy.data", {{"Accept-Encoding", "gzip"}}).bodyBytes(), "fonts");
}

TEST_F(PlayFilesTest, RevalidationHeadRedirectAndMethods) {
  auto first = send(HttpMethod::Get, "/play/rummy.wasm");
  // The tag came from another PlayFiles instance, so it has to be the same for an unchanged file
  // across instances.
  auto again = send(HttpMethod::Get, "/play/rummy.wasm", {{"If-None-Match", header(first, "ETag")}});
  EXPECT_EQ(again.status, HttpStatus::NotModified);
  EXPECT_TRUE(again.bodyBytes().empty());
  // The gzip copy is another representation with its own tag.
  auto gzipped = send(HttpMethod::Get, "/play/rummy.js", {{"Accept-Encoding", "gzip"}});
  auto plain = send(HttpMethod::Get, "/play/rummy.js");
  EXPECT_NE(header(gzipped, "ETag"), header(plain, "ETag"));

  auto head = send(HttpMethod::Head, "/play/rummy.data");
  EXPECT_EQ(head.status, HttpStatus::Ok);
  EXPECT_TRUE(head.bodyBytes().empty());
  // The length of "fonts", the body a GET would carry.
  EXPECT_EQ(header(head, "Content-Length"), "5");

  // Without the final slash a browser would resolve the page's relative links against / instead of
  // /play/.
  auto redirect = send(HttpMethod::Get, "/play");
  EXPECT_EQ(redirect.status, HttpStatus::MovedPermanently);
  EXPECT_EQ(header(redirect, "Location"), "/play/");

  auto post = send(HttpMethod::Post, "/play/index.html");
  EXPECT_EQ(post.status, HttpStatus::MethodNotAllowed);
  EXPECT_EQ(header(post, "Allow"), "GET, HEAD");
}

TEST_F(PlayFilesTest, EveryAnswerSharesOneCopyOfAFileUntilItChanges) {
  // One instance for the whole test, unlike send(): the answers can share a body only if the same
  // object made them.
  PlayFiles files(root);
  auto get = [&files](const std::string& target) {
    server::HttpResponse answer;
    files.handle({.method = HttpMethod::Get, .target = target}, {},
                 [&](server::HttpResponse response) { answer = std::move(response); });
    return answer;
  };
  const auto first = get("/play/rummy.data");
  const auto second = get("/play/rummy.data");
  ASSERT_TRUE(first.sharedBody && second.sharedBody);
  EXPECT_EQ(first.sharedBody.get(), second.sharedBody.get()) << "a slow reader holds no copy of its own";
  EXPECT_EQ(second.bodyBytes(), "fonts");
  EXPECT_EQ(header(second, "Content-Length"), "5");

  // A new build replaces the file: new answers get the new bytes, one under way keeps the old.
  writeFile(root / "rummy.data", "new fonts");
  // Five seconds ahead, so the time differs from the first version's even if both writes fall into
  // one clock tick.
  fs::last_write_time(root / "rummy.data", fs::file_time_type::clock::now() + std::chrono::seconds(5));
  const auto third = get("/play/rummy.data");
  EXPECT_EQ(third.bodyBytes(), "new fonts");
  EXPECT_EQ(header(third, "Content-Length"), "9");
  // The first answer still holds its body, so the replacement must not alter those bytes.
  EXPECT_EQ(first.bodyBytes(), "fonts");
  EXPECT_NE(get("/play/index.html").sharedBody.get(), third.sharedBody.get());
}

// The prefix ends at a path segment: /player begins with the same letters but is not claimed.
// Paths under /play are claimed even without a root, so the user is told why there is no page.
TEST(PlayFilesRoutes, ClaimsOnlyItsPrefixAndSaysWhenNotInstalled) {
  PlayFiles files(std::nullopt);
  EXPECT_TRUE(files.handles("/play"));
  EXPECT_TRUE(files.handles("/play/rummy.js"));
  EXPECT_FALSE(files.handles("/player"));
  EXPECT_FALSE(files.handles("/api/rummy_server.php"));
  server::HttpRequest request{.method = HttpMethod::Get, .target = "/play/"};
  server::HttpResponse answer;
  files.handle(std::move(request), {}, [&](server::HttpResponse response) { answer = std::move(response); });
  EXPECT_EQ(answer.status, HttpStatus::NotFound);
  EXPECT_NE(answer.bodyBytes().find("not installed"), std::string::npos);
}

}  // namespace
}  // namespace rummy::play
