#include "platform/core/TexturePreparer.h"

#include <algorithm>
#include <unordered_set>

namespace rummy::platform {

TexturePreparer::TexturePreparer(unsigned workers) : mWorkers(workers) {}

TexturePreparer::~TexturePreparer() {
  wait();
}

unsigned TexturePreparer::defaultWorkers() {
#ifdef __EMSCRIPTEN__
  return 0;
#else
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 2u, 8u) - 1;
#endif
}

void TexturePreparer::Batch::work() {
  for (std::size_t i = next++; i < textures.size(); i = next++) textures[i]->pixels();
}

void TexturePreparer::prepare(const DrawList& list) {
  auto batch = std::make_shared<Batch>();
  std::unordered_set<const TextureData*> seen;
  for (const DrawCommand& c : list.commands)
    if (c.texture && seen.insert(c.texture).second && c.texture->awaitsPreparation())
      if (auto owned = c.texture->weak_from_this().lock()) batch->textures.push_back(std::move(owned));
  if (batch->textures.empty()) return;
  const std::size_t threads = std::min<std::size_t>(mWorkers, batch->textures.size());
  for (std::size_t i = 0; i < threads; ++i) mThreads.emplace_back([batch] { batch->work(); });
  mBatches.push_back(std::move(batch));
}

void TexturePreparer::wait() {
  for (const auto& batch : mBatches) batch->work();
  for (std::thread& t : mThreads) t.join();
  mThreads.clear();
  mBatches.clear();
}

}  // namespace rummy::platform
