/*
 * Checks how the renderer is chosen: the setting's text is parsed, a device folder is searched for
 * a GPU, and wantsGpuRenderer combines both with whether a driver was named. The folder is passed
 * in as a path, so a temporary directory can take its place.
 */
#include "platform/sdl/RendererChoice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace rummy::platform;

namespace {

// The folder lives as long as the object, so each block below starts from an empty one and leaves
// nothing behind.
struct ScratchDevices {
  std::filesystem::path root;
  ScratchDevices() {
    // mkdtemp writes the generated name over the X's, so it needs a writable string that ends in
    // them.
    std::string pattern = (std::filesystem::temp_directory_path() / "rummy-devices-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
  }
  ~ScratchDevices() { std::filesystem::remove_all(root); }
  void touch(const std::filesystem::path& relative) {
    std::filesystem::create_directories((root / relative).parent_path());
    // A plain one-byte file is enough, since detection goes by the path.
    std::ofstream(root / relative).put('\0');
  }
};

}  // namespace

TEST(RendererChoice, TheSettingReadsItsThreeWordsAndNothingElse) {
  EXPECT_EQ(parseRendererChoice("auto"), RendererChoice::Automatic);
  EXPECT_EQ(parseRendererChoice("gpu"), RendererChoice::Gpu);
  EXPECT_EQ(parseRendererChoice("software"), RendererChoice::Software);
  // The match is exact: upper case, a shortened word or a trailing space is refused.
  for (const char* bad : {"", "GPU", "opengl", "soft", "auto "})
    EXPECT_FALSE(parseRendererChoice(bad)) << bad;
}

TEST(RendererChoice, AGpuIsARenderNodeOrNvidiasDeviceAndACardNodeAloneIsNot) {
  {
    ScratchDevices none;
    EXPECT_FALSE(gpuDevicePresent(none.root));  // no dri folder at all
    none.touch("dri/card0");                    // a display controller without a render node
    EXPECT_FALSE(gpuDevicePresent(none.root));
  }
  {
    ScratchDevices render;
    render.touch("dri/renderD128");
    EXPECT_TRUE(gpuDevicePresent(render.root));
  }
  {
    ScratchDevices nvidia;
    nvidia.touch("nvidia0");
    EXPECT_TRUE(gpuDevicePresent(nvidia.root));
  }
}

TEST(RendererChoice, TheSettingWinsAndAutomaticFollowsTheMachine) {
  for (bool gpu : {false, true})
    for (bool named : {false, true}) {
      EXPECT_TRUE(wantsGpuRenderer(RendererChoice::Gpu, gpu, named));
      EXPECT_FALSE(wantsGpuRenderer(RendererChoice::Software, gpu, named));
    }
  EXPECT_TRUE(wantsGpuRenderer(RendererChoice::Automatic, true, false));
  EXPECT_TRUE(wantsGpuRenderer(RendererChoice::Automatic, false, true));  // SDL_RENDER_DRIVER is obeyed
#ifdef __linux__
  EXPECT_FALSE(wantsGpuRenderer(RendererChoice::Automatic, false, false));
#endif
}
