#pragma once
// Where a settings store keeps its one document: a file natively (SettingsFile), the browser's storage in
// the web build. A medium replaces the whole document at once or not at all.

#include <string>

namespace rummy::platform {

struct SettingsRead {
  enum class Kind { Missing, Read, Unreadable };
  Kind kind = Kind::Missing;
  std::string text;     // the document when Read
  std::string problem;  // why it could not be read when Unreadable
};

class SettingsMedium {
 public:
  virtual ~SettingsMedium() = default;
  // Where the document lives, for log lines.
  virtual std::string name() const = 0;
  virtual SettingsRead read() = 0;
  // Moves the stored document out of the way, keeping it under another name. True with that name in
  // `outcome`, or false with the reason there (the document then stays where it was).
  virtual bool setAside(std::string& outcome) = 0;
  // Replaces the document, all or nothing; false (logged) when the old one stays.
  virtual bool write(const std::string& document) = 0;
};

}  // namespace rummy::platform
