#include "play/PlayFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform-services/TempFolder.h"

namespace rummy::play {
namespace {

namespace http = boost::beast::http;
namespace fs = std::filesystem;
using platform::testing::TempFolder;

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string header(const server::HttpResponse& response, http::field field) {
  auto value = response[field];
  return {value.data(), value.size()};
}

class PlayFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.path() / "play";
    writeFile(root / "index.html", "<!doctype html>page");
    writeFile(root / "rummy.js", "var js;");
    writeFile(root / "rummy.wasm", std::string("\0asm", 4));
    writeFile(root / "rummy.data", "fonts");
    writeFile(root / "assets" / "note.txt", "nested");
    writeFile(root / ".hidden", "secret");
    writeFile(folder.path() / "outside.txt", "outside the root");
    fs::create_symlink(folder.path() / "outside.txt", root / "link.txt");
    // The gzip copy is written after its file, as the build does.
    fs::last_write_time(root / "rummy.js", fs::file_time_type::clock::now() - std::chrono::hours(1));
    writeFile(root / "rummy.js.gz", "gzipped js");
  }

  server::HttpResponse send(http::verb method, const std::string& target,
                            std::vector<std::pair<http::field, std::string>> headers = {}) {
    PlayFiles files(root);
    server::HttpRequest request{method, target, 11};
    for (auto& [field, value] : headers) request.set(field, value);
    server::HttpResponse answer;
    int replies = 0;
    files.handle(std::move(request), {}, [&](server::HttpResponse response) {
      answer = std::move(response);
      ++replies;
    });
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
    auto response = send(http::verb::get, c.target);
    if (c.type.empty()) {
      EXPECT_EQ(response.result(), http::status::not_found) << c.target;
      continue;
    }
    EXPECT_EQ(response.result(), http::status::ok) << c.target;
    EXPECT_EQ(header(response, http::field::content_type), c.type) << c.target;
    EXPECT_EQ(response.body(), c.body) << c.target;
    EXPECT_EQ(header(response, http::field::cache_control), "no-cache") << c.target;
    EXPECT_FALSE(header(response, http::field::etag).empty()) << c.target;
    EXPECT_EQ(header(response, http::field::content_encoding), "") << c.target;
  }
}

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
    auto response = send(http::verb::get, target);
    EXPECT_EQ(response.result(), http::status::not_found) << target;
    EXPECT_EQ(response.body().find("outside the root"), std::string::npos) << target;
    EXPECT_EQ(response.body().find("secret"), std::string::npos) << target;
  }
}

TEST_F(PlayFilesTest, GzipCopyOnlyWhenAcceptedAndCurrent) {
  auto gzipped = send(http::verb::get, "/play/rummy.js", {{http::field::accept_encoding, "br, gzip;q=0.8"}});
  EXPECT_EQ(gzipped.body(), "gzipped js");
  EXPECT_EQ(header(gzipped, http::field::content_encoding), "gzip");
  EXPECT_EQ(header(gzipped, http::field::content_type), "text/javascript; charset=utf-8");
  EXPECT_EQ(header(gzipped, http::field::vary), "Accept-Encoding");

  for (std::string refused : {"", "br", "gzip;q=0", "identity, gzip;q=0.0"}) {
    auto plain = send(http::verb::get, "/play/rummy.js", {{http::field::accept_encoding, refused}});
    EXPECT_EQ(plain.body(), "var js;") << refused;
    EXPECT_EQ(header(plain, http::field::content_encoding), "") << refused;
  }

  // A gzip copy older than its file belongs to an earlier build.
  writeFile(root / "rummy.data.gz", "old");
  fs::last_write_time(root / "rummy.data.gz", fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(send(http::verb::get, "/play/rummy.data", {{http::field::accept_encoding, "gzip"}}).body(),
            "fonts");
}

TEST_F(PlayFilesTest, RevalidationHeadRedirectAndMethods) {
  auto first = send(http::verb::get, "/play/rummy.wasm");
  auto again = send(http::verb::get, "/play/rummy.wasm",
                    {{http::field::if_none_match, header(first, http::field::etag)}});
  EXPECT_EQ(again.result(), http::status::not_modified);
  EXPECT_TRUE(again.body().empty());
  // The gzip copy is another representation with its own tag.
  auto gzipped = send(http::verb::get, "/play/rummy.js", {{http::field::accept_encoding, "gzip"}});
  auto plain = send(http::verb::get, "/play/rummy.js");
  EXPECT_NE(header(gzipped, http::field::etag), header(plain, http::field::etag));

  auto head = send(http::verb::head, "/play/rummy.data");
  EXPECT_EQ(head.result(), http::status::ok);
  EXPECT_TRUE(head.body().empty());
  EXPECT_EQ(header(head, http::field::content_length), "5");

  auto redirect = send(http::verb::get, "/play");
  EXPECT_EQ(redirect.result(), http::status::moved_permanently);
  EXPECT_EQ(header(redirect, http::field::location), "/play/");

  auto post = send(http::verb::post, "/play/index.html");
  EXPECT_EQ(post.result(), http::status::method_not_allowed);
  EXPECT_EQ(header(post, http::field::allow), "GET, HEAD");
}

TEST(PlayFilesRoutes, ClaimsOnlyItsPrefixAndSaysWhenNotInstalled) {
  PlayFiles files(std::nullopt);
  EXPECT_TRUE(files.handles("/play"));
  EXPECT_TRUE(files.handles("/play/rummy.js"));
  EXPECT_FALSE(files.handles("/player"));
  EXPECT_FALSE(files.handles("/api/rummy_server.php"));
  server::HttpRequest request{http::verb::get, "/play/", 11};
  server::HttpResponse answer;
  files.handle(std::move(request), {}, [&](server::HttpResponse response) { answer = std::move(response); });
  EXPECT_EQ(answer.result(), http::status::not_found);
  EXPECT_NE(answer.body().find("not installed"), std::string::npos);
}

}  // namespace
}  // namespace rummy::play
