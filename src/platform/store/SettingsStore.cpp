#include "platform/store/SettingsStore.h"

#include "platform/store/SettingsFile.h"
#include "platform/store/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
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

void logLine(const char* level, const std::string& message) {
  std::fprintf(stderr, "[%s] settings: %s\n", level, message.c_str());
}

std::string errnoText(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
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

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder)
    : mFolder(std::move(folder)), mFile(mFolder / FILE_NAME) {
  load();
  mSavingFails = mLoadStatus == SettingsLoadStatus::Unusable || mLoadStatus == SettingsLoadStatus::Unreadable;
}

void SettingsStore::load() {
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
  ec.clear();

  auto status = fs::status(mFile, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    keepUnread("cannot inspect " + mFile.string() + ": " + ec.message());
    return;
  }
  if (!fs::exists(status)) {
    mLoadStatus = SettingsLoadStatus::NoFile;
    return;
  }
  if (!fs::is_regular_file(status)) {
    keepUnread(mFile.string() + " is not a regular file");
    return;
  }
  auto size = fs::file_size(mFile, ec);
  if (ec) {
    keepUnread("cannot read the size of " + mFile.string() + ": " + ec.message());
    return;
  }
  if (size > MAX_FILE_BYTES) {
    setAside(mFile.string() + " is too large to be a settings file");
    return;
  }

  std::string content;
  if (int readError = readWhole(mFile, content)) {
    keepUnread(errnoText(("cannot read " + mFile.string()).c_str(), readError));
    return;
  }

  std::string error;
  auto values = parseSettingsFile(content, error);
  if (values) mValues = std::move(*values);
  if (!error.empty()) {
    // The entries that read well stay in memory; the file is set aside whole so nothing is lost.
    setAside(mFile.string() + " " + error);
    return;
  }
  mLoadStatus = SettingsLoadStatus::Loaded;
}

void SettingsStore::setAside(const std::string& reason) {
  std::filesystem::path aside = mFile;
  aside += ".corrupt-" + utcStamp();
  std::error_code ignored;
  for (int attempt = 1; std::filesystem::exists(aside, ignored) && attempt < 100; ++attempt) {
    aside = mFile;
    aside += ".corrupt-" + utcStamp() + "-" + std::to_string(attempt);
  }
  if (::rename(mFile.c_str(), aside.c_str()) == 0) {
    mLoadStatus = SettingsLoadStatus::MovedAside;
    logLine("error", reason + "; it was kept as " + aside.string() + " and the settings start afresh");
  } else {
    mLoadStatus = SettingsLoadStatus::Unusable;
    logLine("error", reason + "; it could not be set aside (" + std::strerror(errno) +
                         "), so settings will not be saved over it");
  }
}

void SettingsStore::keepUnread(const std::string& reason) {
  mLoadStatus = SettingsLoadStatus::Unreadable;
  logLine("error", reason + "; it is left as it is, and settings will not be saved over it");
}

int SettingsStore::getInt(std::string_view key, int fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return fallback;
  const int* value = std::get_if<int>(&found->second);
  return value ? *value : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return fallback;
  const float* value = std::get_if<float>(&found->second);
  return value ? *value : fallback;
}

std::string SettingsStore::getText(std::string_view key, std::string_view fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return std::string(fallback);
  const std::string* value = std::get_if<std::string>(&found->second);
  return value ? *value : std::string(fallback);
}

void SettingsStore::setInt(std::string_view key, int value) {
  mValues.insert_or_assign(std::string(key), value);
}

void SettingsStore::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    logLine("error", "refused a non-finite float for \"" + std::string(key) + "\"; the old value stays");
    return;
  }
  mValues.insert_or_assign(std::string(key), value);
}

void SettingsStore::setText(std::string_view key, std::string_view value) {
  mValues.insert_or_assign(std::string(key), std::string(value));
}

bool SettingsStore::hasKey(std::string_view key) const {
  return mValues.find(key) != mValues.end();
}

void SettingsStore::deleteKey(std::string_view key) {
  auto found = mValues.find(key);
  if (found != mValues.end()) mValues.erase(found);
}

void SettingsStore::deleteAll() {
  mValues.clear();
}

bool SettingsStore::save() {
  const bool saved = write();
  const bool startsFailing = !saved && !mSavingFails;
  mSavingFails = !saved;
  if (startsFailing && onSavingStartsFailing) onSavingStartsFailing();
  return saved;
}

bool SettingsStore::write() {
  if (mLoadStatus == SettingsLoadStatus::Unusable || mLoadStatus == SettingsLoadStatus::Unreadable) {
    logLine("error", "not saving: " + mFile.string() + " could not be read or set aside");
    return false;
  }

  const std::string content = formatSettingsFile(mValues);

  std::error_code ec;
  std::filesystem::create_directories(mFolder, ec);
  if (ec) {
    logLine("error", "cannot create " + mFolder.string() + ": " + ec.message());
    return false;
  }

  std::string tempPath = (mFolder / (std::string(TEMP_PREFIX) + "XXXXXX")).string();
  int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) {
    logLine("error", errnoText(("cannot create a temp file in " + mFolder.string()).c_str(), errno));
    return false;
  }
  auto fail = [&](const char* what) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tempPath.c_str());
    logLine("error", errnoText(what, error) + " (" + mFile.string() + " keeps its previous content)");
    return false;
  };
  if (!writeAll(fd, content)) return fail("cannot write the settings");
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
    logLine("error", errnoText(("cannot flush the folder " + mFolder.string()).c_str(), error));
    return false;
  }
  ::close(folder);
  return true;
}

}  // namespace rummy::platform
