#pragma once
// The settings document as `folder`/settings.json. A write goes to a fresh temp file in the same folder,
// is fsynced, renamed over the document and the folder fsynced, so a crash at any moment leaves either the
// previous document or the new one on disk, never a torn or empty file. Temp files of a save cut short are
// removed once they are old enough not to belong to a save in progress.

#include <filesystem>

#include "platform/store/SettingsMedium.h"

namespace rummy::platform {

class SettingsFileMedium : public SettingsMedium {
 public:
  static constexpr const char* FILE_NAME = "settings.json";

  // The folder is created on the first write.
  explicit SettingsFileMedium(std::filesystem::path folder);

  std::string name() const override { return mFile.string(); }
  std::string place() const override { return mFolder.string(); }
  SettingsRead read() override;
  bool setAside(std::string& outcome) override;
  bool write(const std::string& document) override;

 private:
  void removeStaleTempFiles();

  std::filesystem::path mFolder;
  std::filesystem::path mFile;
};

}  // namespace rummy::platform
