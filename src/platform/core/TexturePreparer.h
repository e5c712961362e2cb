#pragma once
// Makes the pixels of the textures a frame is about to draw side by side on a few worker threads: the
// pictures of a new scene are painted, or read back from the cache, in parallel instead of one after the
// other in the renderer, and a start can make the title's pictures while the window is still opening.
// Only textures whose source may run on any thread are made here; the rest are made by the renderer as
// before. The browser build has no threads: there the caller's `wait` makes them all.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/core/Texture.h"

namespace rummy::platform {

class TexturePreparer {
 public:
  // At most `workers` threads besides the caller's (none: the caller makes everything in `wait`).
  explicit TexturePreparer(unsigned workers = defaultWorkers());
  ~TexturePreparer();
  TexturePreparer(const TexturePreparer&) = delete;
  TexturePreparer& operator=(const TexturePreparer&) = delete;

  // One thread fewer than the machine has (the frame loop's), at most 7; none without threads.
  static unsigned defaultWorkers();

  // Starts making the pixels of every texture in `list` that awaits preparation; returns at once.
  void prepare(const DrawList& list);
  // Makes what no worker has taken yet on this thread, then waits for the workers.
  void wait();

 private:
  struct Batch {
    std::vector<std::shared_ptr<const TextureData>> textures;
    std::atomic<std::size_t> next{0};
    void work();
  };

  unsigned mWorkers;
  std::vector<std::shared_ptr<Batch>> mBatches;
  std::vector<std::thread> mThreads;
};

}  // namespace rummy::platform
