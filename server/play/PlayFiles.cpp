/*
 * Answers GET and HEAD requests for static files under one folder. `handle` settles the wrong
 * method, the bare prefix and the absent root first, then `fileFor` turns the path into a
 * canonical file, and `handle` picks the plain or gzip copy, checks its size and compares entity
 * tags before `mFiles` loads any bytes. Every answer but the 304 leaves through `finish`, which
 * sets the length and drops the body for HEAD. The root is fixed in the constructor, so requests
 * share only `mFiles`.
 */
#include "play/PlayFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/CommandLineSetting.h"

namespace rummy::play {

namespace fs = std::filesystem;
using server::HttpMethod;
using server::HttpStatus;

namespace {

// Gives -1 for anything but a hex digit, which `decodePath` relies on to reject escapes such as
// "%zz".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A path's percent escapes decoded ('+' stays itself in a path); nothing on a malformed escape.
std::optional<std::string> decodePath(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: in "%4" at index 0, 0 + 2 >= 2, so the text is refused before it is
    // read past its end.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2e" gives 2 * 16 + 14 = 46, a dot. The decoded character is not looked at again, so
    // "%252e" ends as the text "%2e".
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Compares whole path components, not characters: with the root /srv/web, /srv/web2/a differs at
// the last root component and is outside, though the strings share a prefix. Both paths must be
// canonical, or ".." and links would defeat the comparison.
bool isInside(const fs::path& file, const fs::path& root) {
  auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return rootEnd == root.end();
}

// Built from size and modification time, so no content is read: 500 bytes start the tag with
// "1f4-". The "-gz" suffix keeps the two encodings of a file from sharing a tag.
std::string entityTag(const fs::path& file, bool gzip) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  auto stamp = fs::last_write_time(file, ec).time_since_epoch().count();
  std::ostringstream tag;
  tag << '"' << std::hex << size << '-' << stamp << (gzip ? "-gz" : "") << '"';
  return tag.str();
}

server::HttpResponse textAnswer(HttpStatus status, std::string_view text) {
  server::HttpResponse response{.status = status};
  response.headers.set("Content-Type", "text/plain; charset=utf-8");
  response.headers.set("Cache-Control", "no-store");
  response.body = std::string(text) + "\n";
  return response;
}

// The last step before a reply, since it measures the body as it will be sent.
void finish(const server::HttpRequest& request, server::HttpResponse& response) {
  response.keepAlive = request.keepAlive;
  response.headers.set("X-Content-Type-Options", "nosniff");
  // Measured before the body is dropped, so that HEAD reports the length GET would have.
  const auto size = response.bodyBytes().size();
  if (request.method == HttpMethod::Head) {
    response.body.clear();
    response.sharedBody.reset();
  }
  response.headers.set("Content-Length", std::to_string(size));
}

}  // namespace

void PlayOptions::addTo(CLI::App& app) {
  server::addSetting(
      app, "web-root", webRoot,
      "Folder of the browser build served at /play/ (default: the web build's output, when built)");
}

std::optional<fs::path> PlayOptions::resolvedRoot() const {
  fs::path root = webRoot.empty() ? fs::path(RUMMY_WEB_BUILD_DIR) : fs::path(webRoot);
  std::error_code ec;
  // The `error_code` overload keeps a missing or unreadable folder from throwing; it counts as no
  // root.
  if (!fs::is_directory(root, ec)) return std::nullopt;
  return root;
}

PlayFiles::PlayFiles(std::optional<fs::path> root) {
  std::error_code ec;
  if (root) {
    // `fileFor` compares canonical paths against this one, so a root that cannot be resolved is
    // left unset rather than kept as given.
    fs::path canonical = fs::canonical(*root, ec);
    if (!ec) mRoot = canonical;
  }
}

// The slash is required after the prefix, so "/player" is not taken for a path of this service.
bool PlayFiles::handles(std::string_view path) const {
  return path == PREFIX || path.starts_with(std::string(PREFIX) + "/");
}

std::optional<fs::path> PlayFiles::fileFor(std::string_view path) const {
  if (!mRoot || !path.starts_with(std::string(PREFIX) + "/")) return std::nullopt;
  // Decoding comes before the split into segments, so an escaped slash separates and an escaped
  // ".." meets the same checks as a plain one.
  auto decoded = decodePath(path.substr(PREFIX.size() + 1));
  if (!decoded) return std::nullopt;
  std::string relative = decoded->empty() ? "index.html" : *decoded;
  if (relative.back() == '/') relative += "index.html";
  fs::path file = *mRoot;
  // For "a/b.js" the segments are "a" (0 to 1) and "b.js" (2 to 6), then `start` is 7 and the loop
  // ends. A leading slash, as in "/play//x", yields an empty first segment and is refused;
  // appending "/x" whole would have replaced the root.
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string_view segment(relative.data() + start, end - start);
    if (segment.empty() || segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos)
      return std::nullopt;
    file /= std::string(segment);
    start = end + 1;
  }
  std::error_code ec;
  // `canonical` fails when the file does not exist and follows links when it does, so the inside
  // check must use its result. A directory named without its final slash is refused as not
  // regular.
  fs::path real = fs::canonical(file, ec);
  if (ec || !isInside(real, *mRoot) || !fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

// The match is case-sensitive. Because `finish` sends "nosniff", browsers go by this type, so a
// new kind of file in the build needs its line here.
std::string_view PlayFiles::contentType(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".json") return "application/json";
  if (extension == ".png") return "image/png";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".ico") return "image/x-icon";
  if (extension == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

bool PlayFiles::acceptsGzip(std::string_view acceptEncoding) {
  // "gzip", "gzip;q=0.5", "*": yes; "gzip;q=0" or none: no.
  for (std::size_t start = 0; start < acceptEncoding.size();) {
    std::size_t end = acceptEncoding.find(',', start);
    if (end == std::string_view::npos) end = acceptEncoding.size();
    std::string item(acceptEncoding.substr(start, end - start));
    start = end + 1;
    // Spaces go and letters are lowered first, so "GZip ; Q=0.5" is compared as "gzip;q=0.5".
    item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }),
               item.end());
    for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string coding = item.substr(0, item.find(';'));
    if (coding != "gzip" && coding != "*") continue;
    auto q = item.find(";q=");
    if (q == std::string::npos) return true;
    std::string weight = item.substr(q + 3);
    // "0.5" has a 5 and is accepted; "0" and "0.000" hold nothing but zeros and dots, so the
    // search moves on to the next item.
    if (weight.find_first_not_of("0.") != std::string::npos) return true;  // any digit above zero
  }
  return false;
}

void PlayFiles::handle(server::HttpRequest request, const server::HttpRequestInfo&, server::HttpReply reply) {
  std::string_view path = request.path();
  auto answer = [&](server::HttpResponse response) {
    finish(request, response);
    reply(std::move(response));
  };
  if (request.method != HttpMethod::Get && request.method != HttpMethod::Head) {
    auto response = textAnswer(HttpStatus::MethodNotAllowed, "method not allowed");
    response.headers.set("Allow", "GET, HEAD");
    return answer(std::move(response));
  }
  if (path == PREFIX) {
    auto response = textAnswer(HttpStatus::MovedPermanently, "the game is at /play/");
    response.headers.set("Location", std::string(PREFIX) + "/");
    return answer(std::move(response));
  }
  if (!mRoot) return answer(textAnswer(HttpStatus::NotFound, "the browser build is not installed here"));
  auto file = fileFor(path);
  if (!file) return answer(textAnswer(HttpStatus::NotFound, "not found"));

  fs::path sent = *file;
  bool gzip = false;
  if (acceptsGzip(request.headers.get("Accept-Encoding"))) {
    fs::path compressed = *file;
    compressed += ".gz";
    std::error_code ec;
    // Only a copy at least as new as its file: a stale one would serve an old build.
    if (fs::is_regular_file(compressed, ec) &&
        fs::last_write_time(compressed, ec) >= fs::last_write_time(*file, ec)) {
      sent = compressed;
      gzip = true;
    }
  }
  std::error_code ec;
  // `file_size` runs before `ec` is tested, so a file that has vanished also ends here. Exactly 64
  // MiB still passes.
  if (fs::file_size(sent, ec) > MAX_FILE_BYTES || ec)
    return answer(textAnswer(HttpStatus::NotFound, "not found"));

  const std::string tag = entityTag(sent, gzip);
  server::HttpResponse response{.status = HttpStatus::Ok};
  // The type comes from the original name; the ".gz" name would give application/octet-stream.
  response.headers.set("Content-Type", std::string(contentType(*file)));
  response.headers.set("Cache-Control", "no-cache");
  response.headers.set("ETag", tag);
  response.headers.set("Vary", "Accept-Encoding");
  if (gzip) response.headers.set("Content-Encoding", "gzip");
  // Compared before the read, so a browser with a current copy costs no file load. This reply
  // bypasses `finish`, which would set a Content-Length from a body that was never loaded.
  if (request.headers.get("If-None-Match") == tag) {
    response.status = HttpStatus::NotModified;
    response.keepAlive = request.keepAlive;
    response.headers.set("X-Content-Type-Options", "nosniff");
    return reply(std::move(response));
  }
  response.sharedBody = mFiles.read(sent);
  // The file can disappear or become unreadable after the checks above. The error is a fresh
  // response, so it carries no ETag or encoding of the file.
  if (!response.sharedBody)
    return answer(textAnswer(HttpStatus::InternalServerError, "cannot read the file"));
  answer(std::move(response));
}

}  // namespace rummy::play
