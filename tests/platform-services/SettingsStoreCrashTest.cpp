// A writer process is killed at random moments while it saves generation after generation; every time the
// store read back must be a whole generation, never older than the last one seen, never torn or empty.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "TempFolder.h"
#include "platform/store/SettingsStore.h"

namespace rummy::platform {
namespace {

constexpr int KILLS = 200;

// Sizes vary from generation to generation so that a torn write cannot look like a whole one.
std::string payloadFor(int generation) {
  return std::string(1000 + (generation * 7919) % 40000, static_cast<char>('a' + generation % 26));
}

void writeGeneration(SettingsStore& store, int generation) {
  store.setInt("generation", generation);
  store.setFloat("half", generation * 0.5f);
  store.setText("payload", payloadFor(generation));
  if (generation % 2 == 1) {
    store.setInt("odd", generation);
  } else {
    store.deleteKey("odd");
  }
}

// Reports each finished save with a byte on `savedPipe`, so that the test kills only a writer that is
// already in its save loop, however slow the start of the process is.
[[noreturn]] void runWriter(const std::filesystem::path& folder, int savedPipe) {
  alarm(30);  // never outlive a test that died before killing us
  SettingsStore store(folder);
  int generation = store.getInt("generation", -1);
  for (;;) {
    writeGeneration(store, ++generation);
    if (!store.save()) _exit(3);
    [[maybe_unused]] ssize_t ignored = ::write(savedPipe, "s", 1);
  }
}

bool waitForFirstSave(int savedPipe) {
  pollfd ready{savedPipe, POLLIN, 0};
  char byte = 0;
  return ::poll(&ready, 1, 10000) == 1 && ::read(savedPipe, &byte, 1) == 1;
}

TEST(SettingsStoreCrash, KilledWriterLeavesTheOldOrTheNewStore) {
  testing::TempFolder folder;
  {
    SettingsStore seed(folder.path());
    writeGeneration(seed, 0);
    ASSERT_TRUE(seed.save());
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMicros(0, 3000);
  int lastSeen = 0;
  for (int kill = 0; kill < KILLS; ++kill) {
    int saved[2];
    ASSERT_EQ(::pipe2(saved, O_NONBLOCK | O_CLOEXEC), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) runWriter(folder.path(), saved[1]);
    ::close(saved[1]);
    const bool started = waitForFirstSave(saved[0]);
    ::close(saved[0]);

    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended on its own: " << status;
    ASSERT_TRUE(started) << "the writer never finished a save";

    SettingsStore store(folder.path());
    ASSERT_EQ(store.loadStatus(), SettingsLoadStatus::Loaded) << "after kill " << kill;
    const int generation = store.getInt("generation", -1);
    ASSERT_GT(generation, lastSeen) << "after kill " << kill;  // each writer finished one save at least
    ASSERT_EQ(store.getFloat("half"), generation * 0.5f);
    ASSERT_EQ(store.getText("payload"), payloadFor(generation));
    ASSERT_EQ(store.hasKey("odd"), generation % 2 == 1);
    lastSeen = generation;
  }
}

}  // namespace
}  // namespace rummy::platform
