#pragma once
// Where a settings store keeps its one document: a file natively (SettingsFileMedium), the browser's
// storage in the web build. A medium replaces the whole document at once or not at all.

#include <string>

namespace rummy::platform {

struct SettingsRead {
  enum class Kind {
    Missing,     // nothing stored yet
    Read,        // `text` holds the document
    Unreadable,  // it could not be read (permissions, an I/O error): it may well be intact, so it stays
    Foreign,     // it is plainly not a settings document (far too large): it is set aside like a corrupt one
  };
  Kind kind = Kind::Missing;
  std::string text;     // the document when Read
  std::string problem;  // why it could not be read otherwise
};

class SettingsMedium {
 public:
  virtual ~SettingsMedium() = default;
  // The document, for log lines and the player ("/home/a/.config/rummy/settings.json").
  virtual std::string name() const = 0;
  // What a write needs to be able to change (the document's folder), for the player when saving fails.
  virtual std::string place() const = 0;
  virtual SettingsRead read() = 0;
  // Moves the stored document out of the way, keeping it under another name. True with that name in
  // `outcome`, or false with the reason there (the document then stays where it was).
  virtual bool setAside(std::string& outcome) = 0;
  // Replaces the document, all or nothing; false (logged) when the old one stays.
  virtual bool write(const std::string& document) = 0;
};

}  // namespace rummy::platform
