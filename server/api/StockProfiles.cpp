#include "api/StockProfiles.h"

#include <string>

namespace rummy::api {

std::vector<store::Profile> StockProfiles::seeds() {
  struct Seed {
    const char* name;
    std::int64_t score;
  };
  // One per stock avatar, in the avatars' order (three women, then three men).
  static constexpr Seed SEEDS[] = {{"Priya", 18450},  {"Ananya", 52300}, {"Meera", 7650},
                                   {"Rohan", 126800}, {"Vikram", 33900}, {"Arjun", 89100}};
  std::vector<store::Profile> profiles;
  for (std::size_t i = 0; i < AVATAR_NAMES.size(); ++i)
    profiles.push_back({"stock" + std::to_string(i + 1), SEEDS[i].name,
                        std::string(AVATAR_PATH) + std::string(AVATAR_NAMES[i]) + ".png", SEEDS[i].score});
  return profiles;
}

}  // namespace rummy::api
