#include "platform/store/SettingsFileMedium.h"

#include "platform/store/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace rummy::platform {

namespace {

// Far above any real preference file; a bigger one is not ours and is not read into memory.
constexpr std::uintmax_t MAX_FILE_BYTES = 16u * 1024u * 1024u;
// Temp files of a save that was cut short are removed once they are this old; a younger one may still
// belong to a save in progress in another process.
constexpr auto STALE_TEMP_AGE = std::chrono::minutes(1);
constexpr const char* TEMP_PREFIX = ".settings.json.";

void logError(const std::string& message) {
  std::fprintf(stderr, "[error] settings: %s\n", message.c_str());
}

std::string errnoText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// 0, or the errno of the first failure: a read that fails part way must not look like a short file.
int readWhole(const std::filesystem::path& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return 0;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

SettingsRead unreadable(std::string problem) {
  return {SettingsRead::Kind::Unreadable, {}, std::move(problem)};
}

}  // namespace

SettingsFileMedium::SettingsFileMedium(std::filesystem::path folder)
    : mFolder(std::move(folder)), mFile(mFolder / FILE_NAME) {}

void SettingsFileMedium::removeStaleTempFiles() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Iterated with error codes throughout: a folder that cannot be listed only skips the tidying.
  for (fs::directory_iterator entry(mFolder, ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::string name = entry->path().filename().string();
    if (name.rfind(TEMP_PREFIX, 0) != 0) continue;
    std::error_code timeError;
    auto modified = fs::last_write_time(entry->path(), timeError);
    if (!timeError && fs::file_time_type::clock::now() - modified > STALE_TEMP_AGE) {
      fs::remove(entry->path(), timeError);
    }
  }
}

SettingsRead SettingsFileMedium::read() {
  namespace fs = std::filesystem;
  removeStaleTempFiles();
  std::error_code ec;
  auto status = fs::status(mFile, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    return unreadable("cannot inspect " + mFile.string() + ": " + ec.message());
  if (!fs::exists(status)) return {};
  if (!fs::is_regular_file(status)) return unreadable(mFile.string() + " is not a regular file");
  auto size = fs::file_size(mFile, ec);
  if (ec) return unreadable("cannot read the size of " + mFile.string() + ": " + ec.message());
  if (size > MAX_FILE_BYTES)
    return {SettingsRead::Kind::Foreign, {}, mFile.string() + " is too large to be a settings file"};

  std::string content;
  if (int readError = readWhole(mFile, content))
    return unreadable(errnoText("cannot read " + mFile.string(), readError));
  return {SettingsRead::Kind::Read, std::move(content), {}};
}

bool SettingsFileMedium::setAside(std::string& outcome) {
  std::filesystem::path aside = mFile;
  aside += ".corrupt-" + utcStamp();
  std::error_code ignored;
  for (int attempt = 1; std::filesystem::exists(aside, ignored) && attempt < 100; ++attempt) {
    aside = mFile;
    aside += ".corrupt-" + utcStamp() + "-" + std::to_string(attempt);
  }
  if (::rename(mFile.c_str(), aside.c_str()) != 0) {
    outcome = std::strerror(errno);
    return false;
  }
  outcome = aside.string();
  return true;
}

bool SettingsFileMedium::write(const std::string& document) {
  std::error_code ec;
  std::filesystem::create_directories(mFolder, ec);
  if (ec) {
    logError("cannot create " + mFolder.string() + ": " + ec.message());
    return false;
  }

  std::string tempPath = (mFolder / (std::string(TEMP_PREFIX) + "XXXXXX")).string();
  int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) {
    logError(errnoText("cannot create a temp file in " + mFolder.string(), errno));
    return false;
  }
  auto fail = [&](const char* what) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tempPath.c_str());
    logError(errnoText(what, error) + " (" + mFile.string() + " keeps its previous content)");
    return false;
  };
  if (!writeAll(fd, document)) return fail("cannot write the settings");
  if (::fsync(fd) != 0) return fail("cannot flush the settings to disk");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot close the settings temp file");
  if (::rename(tempPath.c_str(), mFile.c_str()) != 0) return fail("cannot replace the settings file");

  // The rename is durable only once the folder's entry is on disk too.
  int folder = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::fsync(folder) != 0) {
    int error = errno;
    if (folder >= 0) ::close(folder);
    logError(errnoText("cannot flush the folder " + mFolder.string(), error));
    return false;
  }
  ::close(folder);
  return true;
}

}  // namespace rummy::platform
