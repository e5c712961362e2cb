#include "store/ProfileSample.h"

#include <algorithm>
#include <numeric>

namespace rummy::store {

std::vector<Profile> ProfileSample::pick(std::string_view excludedId, int count,
                                         std::mt19937_64& random) const {
  std::vector<Profile> result;
  if (count <= 0 || mProfiles.empty()) return result;
  auto wanted = static_cast<std::size_t>(count);
  if (mProfiles.size() <= 4 * wanted) {
    // Few profiles: shuffle them all and take the first ones, so every eligible profile can come out.
    std::vector<std::size_t> order(mProfiles.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    for (auto index : order) {
      if (result.size() == wanted) break;
      if (mProfiles[index].id != excludedId) result.push_back(mProfiles[index]);
    }
    return result;
  }
  // Many profiles: draw indexes and skip repeats; with at least four times as many profiles as wanted,
  // a handful of extra draws is all a repeat costs.
  std::uniform_int_distribution<std::size_t> draw(0, mProfiles.size() - 1);
  std::vector<std::size_t> chosen;
  for (std::size_t attempt = 0; attempt < wanted * 16 && result.size() < wanted; ++attempt) {
    auto index = draw(random);
    if (mProfiles[index].id == excludedId || std::find(chosen.begin(), chosen.end(), index) != chosen.end())
      continue;
    chosen.push_back(index);
    result.push_back(mProfiles[index]);
  }
  return result;
}

}  // namespace rummy::store
