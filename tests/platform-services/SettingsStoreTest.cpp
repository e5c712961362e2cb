/*
 * Exercises the settings store through real files in temp folders: typed values, fallbacks,
 * deletion, damaged or unreadable files and failing saves. Setters and deletions change only the
 * store in memory until a save, so the tests open a second store on the same folder to see what
 * reached the disk. Loading happens in the constructor, which is why files and permissions are
 * prepared before a store is built. Helpers read, write and list the raw files, and one runs
 * checks without root's power to bypass permissions.
 */
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "TempFolder.h"

namespace rummy::platform {
namespace {

using testing::TempFolder;

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened gives
// an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Replaces any earlier content; the temporary stream is flushed and closed before the function
// returns.
void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Directory iteration has no specified order, so the names are sorted to make whole listings
// comparable.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `checks` where file permissions hold: as root (who reads and writes past them) in a child process
// under the unprivileged "nobody". Returns the failures `checks` reported, empty when all held.
std::string withPermissionsEnforced(const std::function<std::string()>& checks) {
  // Permission bits already bind an ordinary user, so no child process is needed.
  if (::geteuid() != 0) return checks();
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child < 0) return "cannot fork";
  if (child == 0) {
    ::close(out[0]);
    constexpr uid_t NOBODY = 65534;
    // The group goes first, because a process that has given up root may no longer change it. If
    // either call fails, the checks do not run and the failure text takes their place.
    std::string failures = ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0 ? "cannot drop root" : checks();
    // The child has its own copy of memory, so its findings travel back as text through the pipe.
    // It then leaves by _exit, which skips the destructors of objects copied from the parent, such
    // as the temp folder.
    if (!failures.empty() && ::write(out[1], failures.data(), failures.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string failures;
  char buffer[512];
  // Reads until end of file, which arrives only when no write end is open; that is why the parent
  // closed its own. Draining the pipe before waiting also keeps a child with much to report from
  // blocking on a full pipe.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    failures.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that crashed or could not write its report may have sent nothing, which would
  // otherwise look like success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += " (the checking process failed)";
  return failures;
}

TEST(SettingsStore, TypedValuesSurviveSaveAndReload) {
  TempFolder folder;
  // The NUL is appended as a character because a C string literal would end there. Text cut at the
  // NUL would lose "end" and fail the comparison.
  const std::string awkwardText = std::string("quote \" back\\slash\nline \xC3\xA9 nul") + '\0' + "end";
  {
    // Neither folder level exists yet: loading reports no file, and the save has to create both.
    SettingsStore store(folder.path() / "nested" / "rummy");
    EXPECT_EQ(store.loadStatus(), SettingsLoadStatus::NoFile);
    store.setInt("sound", 1);
    store.setInt("lowest", std::numeric_limits<int>::min());
    store.setInt("highest", std::numeric_limits<int>::max());
    // 0.1 has no exact binary form, so the file must hold enough digits to give back the identical
    // float.
    store.setFloat("volume", 0.1f);
    store.setFloat("whole", 2.0f);
    store.setFloat("huge", -3.4e38f);
    store.setText("chips", "5000");
    store.setText("empty", "");
    store.setText("awkward", awkwardText);
    ASSERT_TRUE(store.save());
  }
  SettingsStore reloaded(folder.path() / "nested" / "rummy");
  EXPECT_EQ(reloaded.loadStatus(), SettingsLoadStatus::Loaded);
  EXPECT_EQ(reloaded.getInt("sound"), 1);
  EXPECT_EQ(reloaded.getInt("lowest"), std::numeric_limits<int>::min());
  EXPECT_EQ(reloaded.getInt("highest"), std::numeric_limits<int>::max());
  EXPECT_EQ(reloaded.getFloat("volume"), 0.1f);
  // A float that happens to be whole stays a float, not an int.
  EXPECT_EQ(reloaded.getFloat("whole", -1.0f), 2.0f);
  // The fallback of -1 shows that the stored 2.0 is not converted to the int 2.
  EXPECT_EQ(reloaded.getInt("whole", -1), -1);
  EXPECT_EQ(reloaded.getFloat("huge"), -3.4e38f);
  EXPECT_EQ(reloaded.getText("chips"), "5000");
  EXPECT_TRUE(reloaded.hasKey("empty"));
  // A stored empty text differs from a missing key, which would have given "fallback".
  EXPECT_EQ(reloaded.getText("empty", "fallback"), "");
  EXPECT_EQ(reloaded.getText("awkward"), awkwardText);
}

TEST(SettingsStore, MissingKeysAndOtherTypesGiveTheFallback) {
  TempFolder folder;
  SettingsStore store(folder.path());
  store.setText("chips", "79");
  // The digits "79" are not parsed: a text read as a number counts as the wrong type and yields 7.
  EXPECT_EQ(store.getInt("chips", 7), 7);
  EXPECT_EQ(store.getFloat("chips", 1.5f), 1.5f);
  EXPECT_EQ(store.getText("absent", "5000"), "5000");
  EXPECT_EQ(store.getInt("absent", 1), 1);

  store.setInt("chips", 80);  // a setter replaces the value whatever its type was
  EXPECT_EQ(store.getInt("chips"), 80);
  EXPECT_EQ(store.getText("chips", "none"), "none");

  store.setFloat("volume", 0.5f);
  store.setFloat("volume", std::numeric_limits<float>::quiet_NaN());  // refused: JSON has no NaN
  EXPECT_EQ(store.getFloat("volume"), 0.5f);
}

TEST(SettingsStore, DeletedKeysStayDeletedAfterSave) {
  TempFolder folder;
  {
    SettingsStore store(folder.path());
    store.setInt("turn", 2);
    store.setInt("games", 5);
    store.setText("profile", "3");
    ASSERT_TRUE(store.save());
    // The key is already on disk from the first save, so the second save must drop it from the
    // file too. Deleting a key that was never there changes nothing.
    store.deleteKey("turn");
    store.deleteKey("never-there");
    EXPECT_FALSE(store.hasKey("turn"));
    EXPECT_TRUE(store.hasKey("games"));
    ASSERT_TRUE(store.save());
  }
  SettingsStore reloaded(folder.path());
  EXPECT_FALSE(reloaded.hasKey("turn"));
  EXPECT_EQ(reloaded.getInt("turn", -1), -1);
  EXPECT_EQ(reloaded.getInt("games"), 5);
  reloaded.deleteAll();
  EXPECT_FALSE(reloaded.hasKey("games"));
  EXPECT_FALSE(reloaded.hasKey("profile"));
}

TEST(SettingsStore, UnsavedChangesNeverReachTheDisk) {
  TempFolder folder;
  SettingsStore store(folder.path());
  store.setInt("sound", 0);
  ASSERT_TRUE(store.save());
  store.setInt("sound", 1);
  // A fresh store sees only what is on disk. The fallback -1 tells a missing value apart from the
  // saved 0.
  EXPECT_EQ(SettingsStore(folder.path()).getInt("sound", -1), 0);
  ASSERT_TRUE(store.save());
  EXPECT_EQ(SettingsStore(folder.path()).getInt("sound", -1), 1);
}

// Each broken file is kept aside byte for byte and the store starts with whatever could be read.
TEST(SettingsStore, BrokenFilesAreSetAsideNotOverwritten) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> keptKeys;
  };
  // In the last case the file parses, but "x" is no number and 1e12 exceeds the int range. Those
  // two entries are dropped, "chips" survives, and the file is still set aside because part of it
  // was lost.
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"torn file", R"({"format": 1, "values": {"chips": {"text": "50)", {}},
      {"not json", "chips=5000\n", {}},
      {"no values", R"({"format": 1})", {}},
      {"unknown format", R"({"format": 9, "values": {"chips": {"text": "5000"}}})", {}},
      {"one bad entry",
       R"({"format": 1, "values": {"chips": {"text": "5000"}, "sound": {"int": "x"}, "turn": {"int": 1e12}}})",
       {"chips"}},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.name);
    TempFolder folder;
    writeFile(folder.path() / SettingsStore::FILE_NAME, broken.content);

    SettingsStore store(folder.path());
    EXPECT_EQ(store.loadStatus(), SettingsLoadStatus::MovedAside);
    for (const char* key : {"chips", "sound", "turn"}) {
      bool kept = std::find(broken.keptKeys.begin(), broken.keptKeys.end(), key) != broken.keptKeys.end();
      EXPECT_EQ(store.hasKey(key), kept) << key;
    }
    auto files = filesIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(files[0].string().rfind("settings.json.corrupt-", 0), 0u) << files[0];
    EXPECT_EQ(readFile(folder.path() / files[0]), broken.content);

    store.setInt("sound", 1);
    ASSERT_TRUE(store.save());
    // The new settings file now stands beside the one set aside, whose bytes must not change.
    EXPECT_EQ(filesIn(folder.path()).size(), 2u);
    EXPECT_EQ(readFile(folder.path() / files[0]), broken.content);
    EXPECT_EQ(SettingsStore(folder.path()).loadStatus(), SettingsLoadStatus::Loaded);
  }
}

// A file that merely cannot be read may be intact: it stays where it is, byte for byte, nothing is set
// aside and nothing is saved over it.
TEST(SettingsStore, AnUnreadableFileIsKeptAndNeverSavedOver) {
  TempFolder folder;
  const auto file = folder.path() / SettingsStore::FILE_NAME;
  const std::string content = R"({"format": 1, "values": {"chips": {"text": "123456"}}})";
  writeFile(file, content);
  ::chmod(folder.path().c_str(), 0777);
  ::chmod(file.c_str(), 0);
  // The checks return text instead of using test assertions, since a failure recorded in a child
  // process would not reach this one.
  std::string failures = withPermissionsEnforced([&] {
    std::string found;
    SettingsStore store(folder.path());
    if (store.loadStatus() != SettingsLoadStatus::Unreadable) found += "not reported unreadable; ";
    if (store.hasKey("chips")) found += "a value was read; ";
    if (!store.savingFails()) found += "saving not reported off; ";
    store.setText("chips", "5000");
    if (store.save()) found += "saved over the file; ";
    return found;
  });
  EXPECT_EQ(failures, "");
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::filesystem::path>{SettingsStore::FILE_NAME});
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(readFile(file), content);
  // With permissions restored, the original value is read, not the "5000" set while the file was
  // locked.
  SettingsStore readable(folder.path());
  EXPECT_EQ(readable.loadStatus(), SettingsLoadStatus::Loaded);
  EXPECT_EQ(readable.getText("chips"), "123456");
}

// A folder that cannot be written: the save fails, the old file stays, and the player is told once per
// run of failures, not at every save.
TEST(SettingsStore, SavesIntoAFolderThatCannotBeWrittenFailAndTellOnce) {
  TempFolder folder;
  const auto file = folder.path() / SettingsStore::FILE_NAME;
  const std::string content = R"({"format": 1, "values": {"chips": {"text": "777"}}})";
  writeFile(file, content);
  ::chmod(file.c_str(), 0644);
  ::chmod(folder.path().c_str(), 0555);
  std::string failures = withPermissionsEnforced([&] {
    std::string found;
    SettingsStore store(folder.path());
    if (store.loadStatus() != SettingsLoadStatus::Loaded) found += "not loaded; ";
    if (store.savingFails()) found += "failing before any save; ";
    int told = 0;
    store.onSavingStartsFailing = [&] { ++told; };
    store.setText("chips", "900");
    // The second save runs only if the first fails, so reaching the count below with no success
    // means two failures and one notification.
    if (store.save() || store.save()) found += "a save into a read-only folder succeeded; ";
    if (told != 1) found += "told " + std::to_string(told) + " times; ";
    if (!store.savingFails()) found += "not failing; ";
    return found;
  });
  EXPECT_EQ(failures, "");
  ::chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(readFile(file), content);

  // Told again when saving fails anew after it worked.
  SettingsStore store(folder.path());
  int told = 0;
  store.onSavingStartsFailing = [&] { ++told; };
  // A successful save ends any run of failures, so the next failure has to be told.
  ASSERT_TRUE(store.save());
  EXPECT_FALSE(store.savingFails());
  // A plain file in the folder's place makes saving fail even for root, whom permission bits would
  // not stop.
  std::filesystem::rename(folder.path(), folder.path().string() + "-moved");
  writeFile(folder.path(), "a file where the folder was");
  EXPECT_FALSE(store.save());
  EXPECT_FALSE(store.save());
  EXPECT_EQ(told, 1);
  std::filesystem::remove(folder.path());
  std::filesystem::rename(folder.path().string() + "-moved", folder.path());
  // The same store recovers once its folder is back, without being reopened.
  EXPECT_TRUE(store.save());
  EXPECT_FALSE(store.savingFails());
}

TEST(SettingsStore, SaveReportsAFolderItCannotCreate) {
  TempFolder folder;
  writeFile(folder.path() / "occupied", "a file, not a folder");
  // The parent of this folder is a plain file, so the folder cannot be created and the save must
  // return false without touching that file.
  SettingsStore store(folder.path() / "occupied" / "rummy");
  store.setInt("sound", 1);
  EXPECT_FALSE(store.save());
  EXPECT_EQ(readFile(folder.path() / "occupied"), "a file, not a folder");
}

TEST(SettingsStore, SavesLeaveNoTempFilesBehind) {
  TempFolder folder;
  SettingsStore store(folder.path());
  for (int i = 0; i < 3; ++i) {
    store.setInt("games", i);
    ASSERT_TRUE(store.save());
  }
  // Comparing the whole listing catches a leftover under any name, hidden ones included.
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::filesystem::path>{SettingsStore::FILE_NAME});
}

// Temp files of a save cut short by a crash are tidied once they are old; a young one may be another
// process's save in progress and stays.
TEST(SettingsStore, LoadRemovesOnlyStaleTempFiles) {
  TempFolder folder;
  const auto stale = folder.path() / ".settings.json.AbC123";
  const auto young = folder.path() / ".settings.json.XyZ789";
  writeFile(stale, "{\"format\": 1, \"val");
  writeFile(young, "{\"format\": 1, \"val");
  // Both temp files have the same content and name pattern; only age separates them, five minutes
  // against just written.
  std::filesystem::last_write_time(stale,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));

  SettingsStore store(folder.path());
  // Half-written temp files are not taken for settings, so the store still reports that there is
  // no file.
  EXPECT_EQ(store.loadStatus(), SettingsLoadStatus::NoFile);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(young));
}

}  // namespace
}  // namespace rummy::platform
