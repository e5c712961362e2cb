/*
 * Runs slow texture sources ahead of drawing. `prepare` gathers the waiting pictures into a batch
 * shared by new threads, and `wait` helps with what is left, then joins them.
 */
#include "platform/core/TexturePreparer.h"

#include <algorithm>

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
  // A count of 0 (unknown) clamps to 2 and gives 1 worker; 16 clamps to 8 and gives 7.
  return std::clamp(cores, 2u, 8u) - 1;
#endif
}

void TexturePreparer::Batch::work() {
  // The atomic increment hands each index to one thread only.
  for (std::size_t i = next++; i < textures.size(); i = next++) textures[i]->pixels();
}

void TexturePreparer::prepare(const DrawList& list) {
  // Asked at every drawn frame: nothing is allocated unless a picture waits.
  std::vector<std::shared_ptr<const TextureData>> waiting;
  const TextureData* previous = nullptr;
  for (const DrawCommand& c : list.commands) {
    if (!c.texture || c.texture == previous) continue;
    // Skips runs of one texture cheaply; repeats further apart go in the sort below.
    previous = c.texture;
    if (c.texture->awaitsPreparation())
      if (auto owned = c.texture->weak_from_this().lock()) waiting.push_back(std::move(owned));
  }
  if (waiting.empty()) return;
  std::sort(waiting.begin(), waiting.end());
  waiting.erase(std::unique(waiting.begin(), waiting.end()), waiting.end());
  auto batch = std::make_shared<Batch>();
  batch->textures = std::move(waiting);
  const std::size_t threads = std::min<std::size_t>(mWorkers, batch->textures.size());
  for (std::size_t i = 0; i < threads; ++i) mThreads.emplace_back([batch] { batch->work(); });
  mBatches.push_back(std::move(batch));
}

void TexturePreparer::wait() {
  // With no workers, this loop makes all the pictures.
  for (const auto& batch : mBatches) batch->work();
  for (std::thread& t : mThreads) t.join();
  mThreads.clear();
  mBatches.clear();
}

}  // namespace rummy::platform
