// The player is told when progress cannot be saved: at once when the stored settings cannot be read, and
// when saving starts to fail; the notice shows for its time over the scene and takes no taps.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/Toast.h"
#include "platform/headless/HeadlessRunner.h"
#include "profile/Preferences.h"
#include "profile/SaveFailureNotice.h"

namespace rummy {
namespace {

// Checks the save failure toast against a settings folder under /tmp that is made and removed for
// each test. A test first puts an obstacle in that folder, then calls start(), which opens the
// preferences before the engine exists and installs the notice before the first frame. From there
// failing saves and virtual time drive the toast, which is looked up by its path.
class SaveFailureNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array,
    // not a pointer to a literal.
    char pattern[] = "/tmp/rummy-notice-XXXXXX";
    mFolder = ::mkdtemp(pattern);
  }
  void TearDown() override {
    // The runner was built on a reference to the engine, so it goes first.
    mRunner.reset();
    mEngine.reset();
    Preferences::close();
    std::filesystem::remove_all(mFolder);
  }
  void start(const std::filesystem::path& settings) {
    Preferences::open(settings);
    mEngine = std::make_unique<platform::Engine>();
    mRunner = std::make_unique<platform::HeadlessRunner>(*mEngine);
    SaveFailureNotice::install(*mEngine);
    mRunner->stepFrames(1);
  }
  platform::Object& toast() { return *mEngine->find("SaveFailureNotice/toast"); }
  std::string text() { return toast().getComponent<platform::Toast>()->text; }

  std::filesystem::path mFolder;
  std::unique_ptr<platform::Engine> mEngine;
  std::unique_ptr<platform::HeadlessRunner> mRunner;
};

TEST_F(SaveFailureNoticeTest, ASaveThatStartsFailingIsShownOnceForItsTime) {
  // A plain file cannot hold a folder, so the settings folder below it cannot be made and saving
  // fails.
  std::ofstream(mFolder / "occupied") << "a file where the settings folder should be";
  start(mFolder / "occupied" / "rummy");
  EXPECT_FALSE(toast().activeSelf()) << "nothing failed yet";

  EXPECT_FALSE(Preferences::store().save());
  EXPECT_TRUE(toast().activeSelf());
  EXPECT_EQ(text(), "Your progress cannot be saved: " + (mFolder / "occupied" / "rummy").string() +
                        " cannot be written");
  EXPECT_EQ(mEngine->input().raycast(toast().position().xy()), nullptr) << "it takes no taps";
  mRunner->runFor(SaveFailureNotice::SHOW_SECONDS - 0.1);
  EXPECT_TRUE(toast().activeSelf());
  // The last check was 0.1 s before the end; 0.2 s more is 0.1 s past it.
  mRunner->runFor(0.2);
  EXPECT_FALSE(toast().activeSelf());

  EXPECT_FALSE(Preferences::store().save());
  mRunner->stepFrames(1);
  EXPECT_FALSE(toast().activeSelf()) << "told once per run of failures, not at every save";
}

TEST_F(SaveFailureNoticeTest, SettingsThatCannotBeReadAreShownAtStart) {
  std::filesystem::create_directories(mFolder / "settings.json");  // not a file that can be read
  start(mFolder);
  EXPECT_TRUE(toast().activeSelf());
  EXPECT_EQ(text(),
            "Your progress cannot be saved: " + (mFolder / "settings.json").string() + " cannot be read");
}

}  // namespace
}  // namespace rummy
