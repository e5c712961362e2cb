#pragma once
// The creatives rummy-server serves, read once at start from the advert database in the data folder
// (a new database is seeded with the house creatives). Operators change the inventory in the file (rows of
// `creatives`, `active` = 0 to pause one) and restart the server. Every row is checked as it is read; one
// that would give a client a broken advert is left out with a warning naming it.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdSchema.h"
#include "ads/Creative.h"

namespace rummy::ads {

class AdInventory {
 public:
  static constexpr std::size_t MAX_PICTURE_BYTES = 8 << 20;

  // Opens (creating and seeding) the database at `path`, migrates it and reads the active creatives.
  // Throws store::StoreError when the file cannot be opened or read.
  static AdInventory open(const std::string& path, const AdSchema::Seeds& seeds);

  // The creatives of `kind` in rotation order.
  const std::vector<Creative>& ofKind(AdKind kind) const { return mByKind[static_cast<std::size_t>(kind)]; }
  const Creative* find(std::string_view id) const;

  // Empty when `creative` can be served, else why not.
  static std::string check(const Creative& creative);

 private:
  std::array<std::vector<Creative>, ALL_KINDS.size()> mByKind;
};

}  // namespace rummy::ads
