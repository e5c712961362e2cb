#pragma once
// A small file only the user may read (mode 0600), for a credential such as a login token. Writing goes
// through a 0600 temp file in the same folder that is fsynced and renamed over the old one, so a crash
// leaves the old file or the new one, never a torn one, and the secret is never readable by others.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace rummy::platform {

// False, and `error` says why, when the file could not be written; the folder is created when missing.
bool writePrivateFile(const std::filesystem::path& file, const std::string& content, std::string& error);
// Nothing when the file is absent (`error` empty) or unreadable, not a regular file, larger than
// `maxBytes`, or readable by others than the user (`error` says which).
std::optional<std::string> readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& error);
// True when the file is gone afterwards.
bool removePrivateFile(const std::filesystem::path& file);

}  // namespace rummy::platform
