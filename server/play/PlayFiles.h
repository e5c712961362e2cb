#pragma once
// The browser build's files at "/play/": rummy-server hosts the game's page beside the rooms and the API,
// so the page reaches the server it came from.
//
// Files come only from inside the web root: the path is percent-decoded once, and a segment that is empty,
// starts with "." (".." included) or holds a backslash or NUL is refused, as is any file whose real path
// (symbolic links followed) lies outside the root. "/play" redirects to "/play/", which is index.html.
// Answers carry their type (application/wasm for the module), an ETag for revalidation with
// "Cache-Control: no-cache" (the file names carry no version), and the precompressed "<file>.gz" when the
// browser accepts gzip. GET and HEAD only. A file's bytes are read once and shared by every answer (see
// SharedFiles.h).

#include "core/HttpService.h"
#include "play/SharedFiles.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace rummy::play {

struct PlayOptions {
  // Empty: the web build's own output folder when it exists.
  std::string webRoot;
  void addTo(CLI::App& app);
  // The folder to serve, or nothing when there is none.
  std::optional<std::filesystem::path> resolvedRoot() const;
};

class PlayFiles : public server::HttpService {
 public:
  static constexpr std::string_view PREFIX = "/play";
  // Larger files are not the game's; they are refused rather than read into memory.
  static constexpr std::uintmax_t MAX_FILE_BYTES = 64u * 1024u * 1024u;

  // `root` may be missing: every request then gets a 404 that says the game is not installed here.
  explicit PlayFiles(std::optional<std::filesystem::path> root);

  bool handles(std::string_view path) const override;
  void handle(server::HttpRequest request, const server::HttpRequestInfo& info,
              server::HttpReply reply) override;

  // The file inside the root that `path` (the target without its query, "/play/..." ) names, or nothing
  // when it names none or lies outside.
  std::optional<std::filesystem::path> fileFor(std::string_view path) const;
  static std::string_view contentType(const std::filesystem::path& file);
  // Whether an Accept-Encoding value admits gzip.
  static bool acceptsGzip(std::string_view acceptEncoding);

 private:
  std::optional<std::filesystem::path> mRoot;  // canonical
  SharedFiles mFiles;
};

}  // namespace rummy::play
