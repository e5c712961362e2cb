/*
 * Registers the advert switch as a setting and builds the service from it, so addTo and the
 * command-line parsing must come before makeService reads the mode.
 */
#include "ads/AdsOptions.h"

#include <filesystem>

#include "core/CommandLineSetting.h"

namespace rummy::ads {

void AdsOptions::addTo(CLI::App& app) {
  server::addSetting(app, "ads", mode, "House adverts at /ads/ (off: every advert request gets 204)")
      ->check(CLI::IsMember({"on", "off"}));
}

std::unique_ptr<AdsService> AdsOptions::makeService(AdsSettings settings,
                                                    const std::string& dataFolder) const {
  // Missing parent folders are created too; an existing folder is no error.
  std::filesystem::create_directories(dataFolder);
  settings.enabled = mode == "on";
  return std::make_unique<AdsService>(std::move(settings),
                                      (std::filesystem::path(dataFolder) / DATABASE_FILE).string());
}

}  // namespace rummy::ads
