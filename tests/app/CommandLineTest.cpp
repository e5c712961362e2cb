// The `rummy` command line: --help, bad input rejected with a clear error and exit code 2 before anything
// starts, and a headless screenshot written to the given path.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// The -1 stays when the program could not be started or did not exit normally, so such a run
// cannot pass for exit code 0 or 2.
struct Outcome {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// A run that never ends (a screenshot whose time never comes) is ended after two minutes.
Outcome runRummy(const std::string& arguments) {
  std::string command = "timeout -k 5 120 " + std::string(RUMMY_BINARY) + " " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), n);
  int status = pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Gives a path at which nothing exists yet. The process id keeps test programs that run side by
// side apart, and leftovers under the same name are removed first. The caller creates what it
// needs there and removes it at the end.
std::filesystem::path scratch(const std::string& name) {
  auto path =
      std::filesystem::temp_directory_path() / ("rummy-cli-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(path);
  return path;
}

TEST(CommandLine, HelpListsEveryOption) {
  Outcome help = runRummy("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--headless", "--rounds", "--seed", "--screenshot", "--at", "--config-dir",
                             "--round-log", "--offline", "--server-url"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST(CommandLine, BadInputIsRefusedWithAReason) {
  struct Case {
    const char* arguments;
    const char* mentions;
  } cases[] = {
      {"--rounds 5", "--headless"},              // rounds only headless
      {"--headless --rounds 0", "--rounds"},     // at least one round
      {"--headless --rounds many", "--rounds"},  // not a number
      {"--headless --rounds 5 --screenshot x.png", "--screenshot"},
      {"--headless --at 3", "--screenshot"},              // a time needs a picture
      {"--headless --screenshot x.png --at -1", "--at"},  // no negative time
      {"--headless --seed -4", "--seed"},
      {"--headless --seed 18446744073709551616", "--seed"},  // one past the largest
      {"--colour blue", "colour"},                           // unknown option
      {"--headless --screenshot \"\"", "--screenshot"},
      {"--server-url ftp://127.0.0.1/api", "--server-url"},            // http or https only
      {"--server-url http://127.0.0.1:8080/api?x=1", "--server-url"},  // the commands add the query
      {"--wrong-show", "--headless"},                                  // the bot's, only headless
      {"--store-link ftp://127.0.0.1/app", "--store-link"},            // the invitation's link: a page
      // Not a number compares false with both ends of a range: every number must be finite.
      {"--headless --screenshot x.png --at nan", "--at"},
      {"--headless --screenshot x.png --at -nan", "--at"},
      {"--headless --rounds 1 --time-scale nan", "--time-scale"},
      {"--headless --rounds 1 --time-scale inf", "--time-scale"},
      {"--headless --rounds 1 --pause-at nan --pause-for 1", "--pause-at"},
      {"--headless --rounds 1 --pause-at 1 --pause-for nan", "--pause-for"},
  };
  for (const Case& c : cases) {
    Outcome outcome = runRummy(c.arguments);
    EXPECT_EQ(outcome.exitCode, 2) << c.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("error"), std::string::npos) << c.arguments;
    EXPECT_NE(outcome.output.find(c.mentions), std::string::npos) << c.arguments << "\n" << outcome.output;
  }
}

TEST(CommandLine, AWrongShowStopsTheFirstRoundAtItsLossAndTheNextRoundIsPlayed) {
  // A fresh folder matters here: the balance carries over from the stored settings, so an older
  // one would change the 4920 expected below.
  auto config = scratch("wrongshow");
  Outcome run = runRummy("--headless --rounds 2 --seed 4 --wrong-show --config-dir " + config.string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("round 1  wrong show by You  chips: 4920"), std::string::npos) << run.output;
  // The winner's name is left open. What counts is that a second round is played to its end after
  // the first stopped early.
  EXPECT_NE(run.output.find("round 2  winner: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("rounds: 2  completed: 2  violations: 0"), std::string::npos) << run.output;
  std::filesystem::remove_all(config);
}

TEST(CommandLine, HeadlessScreenshotIsAPngAndAnUnwritablePathFails) {
  auto config = scratch("config");
  auto png = scratch("shot.png");
  Outcome outcome = runRummy("--headless --screenshot " + png.string() + " --at 1.5 --seed 3 --config-dir " +
                             config.string());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  // This has to stop the test, because file_size throws when the file does not exist.
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 20000u);
  // A PNG, not just any bytes.
  FILE* f = std::fopen(png.string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Zeroed so that a short read still leaves defined bytes for the comparison below.
  unsigned char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
  std::fclose(f);
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the step of one
  // and the length of three.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(magic + 1), 3), "PNG");

  // An unwritable picture path, or a write that fails on the way (a full disk), is an error with a
  // reason, not a silent success.
  for (const char* path : {"/nonexistent-folder/x.png", "/dev/full"}) {
    // The two paths fail at different moments: the missing folder when the file is opened,
    // /dev/full only when bytes are written, since on Linux it opens normally and then reports a
    // full device.
    Outcome unwritable =
        runRummy("--headless --screenshot " + std::string(path) + " --config-dir " + config.string());
    EXPECT_NE(unwritable.exitCode, 0) << path << "\n" << unwritable.output;
    EXPECT_NE(unwritable.output.find(std::string("cannot write the picture ") + path), std::string::npos)
        << unwritable.output;
  }
  std::filesystem::remove_all(config);
  std::filesystem::remove(png);
}

TEST(CommandLine, HeadlessRoundsAreRepeatableBySeedAndKeepTheChips) {
  auto config = scratch("rounds");
  std::string arguments = "--headless --rounds 2 --seed 11 --config-dir " + config.string();
  // The first run starts from an empty folder, so its balance is the default one. The second run
  // below needs the same start.
  Outcome first = runRummy(arguments);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("rounds: 2  completed: 2  violations: 0"), std::string::npos) << first.output;
  // The chips after the last round are what the store keeps.
  std::size_t at = first.output.rfind("chips: ");
  // rfind takes the last mention of the chips, which is the balance after the final round.
  ASSERT_NE(at, std::string::npos);
  // "chips: " is 7 characters long, so the number starts at at + 7 and runs to the first character
  // that is neither a digit nor a minus. With "chips: 4920" at position 0 it spans 7 to 11, which
  // gives 4 characters.
  std::string lastChips =
      first.output.substr(at + 7, first.output.find_first_not_of("-0123456789", at + 7) - at - 7);
  std::ifstream stored(config / "settings.json");
  std::string json((std::istreambuf_iterator<char>(stored)), {});
  // The quotes belong to the search: they make the whole stored string match, so 492 is not found
  // inside "4920".
  EXPECT_NE(json.find("\"" + lastChips + "\""), std::string::npos) << json;

  // The same seed plays the same rounds (the balance starts from the stored one, so start afresh).
  std::filesystem::remove_all(config);
  Outcome second = runRummy(arguments);
  EXPECT_EQ(second.exitCode, 0);
  // Keeps the lines that begin with "round ". The trailing space leaves out the "rounds: 2"
  // summary, and other output cannot disturb the comparison.
  auto rounds = [](const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("round ", 0) == 0) lines += line + "\n";
    return lines;
  };
  EXPECT_EQ(rounds(first.output), rounds(second.output));
  // Two outputs without a round line would also be equal, so the comparison needs this check to
  // mean something.
  EXPECT_FALSE(rounds(first.output).empty());
  std::filesystem::remove_all(config);
}

TEST(CommandLine, RoundsWhoseChipsCannotBeSavedFail) {
  auto blocker = scratch("blocker");
  std::ofstream(blocker) << "a file where the folder should be";
  Outcome outcome = runRummy("--headless --rounds 1 --seed 3 --config-dir " + (blocker / "config").string());
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("rounds: 1  completed: 1"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("could not be saved"), std::string::npos) << outcome.output;
  std::filesystem::remove(blocker);
}

TEST(CommandLine, AScreenshotAfterARoundEndedSucceeds) {
  auto config = scratch("late-shot");
  auto png = scratch("late.png");
  // With this seed, 240 has to lie beyond the end of the first round. If rounds become longer, the
  // check for "round 1 " fails and the time must grow.
  Outcome outcome = runRummy("--headless --screenshot " + png.string() + " --at 240 --seed 7 --config-dir " +
                             config.string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("round 1 "), std::string::npos) << "a round ended before the picture";
  EXPECT_TRUE(std::filesystem::exists(png));
  std::filesystem::remove_all(config);
  std::filesystem::remove_all(png);
}

TEST(CommandLine, ARoundLogOfASeededRunIsTheSameEveryTime) {
  auto config = scratch("log-config");
  auto logs = scratch("logs");
  std::filesystem::create_directories(logs);
  auto logOf = [&](const std::string& name) {
    std::filesystem::remove_all(config);
    const auto path = logs / name;
    Outcome run = runRummy("--headless --rounds 2 --seed 5 --round-log " + path.string() + " --config-dir " +
                           config.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string first = logOf("first.jsonl");
  EXPECT_EQ(first, logOf("second.jsonl"));
  EXPECT_NE(first.find("\"round\":{"), std::string::npos);
  EXPECT_NE(first.find("\"event\":\"roundSettled\""), std::string::npos);

  Outcome unwritable = runRummy(
      "--headless --rounds 1 --round-log /nonexistent-folder/r.jsonl --config-dir " + config.string());
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_NE(unwritable.output.find("--round-log"), std::string::npos) << unwritable.output;
  // A log that stops taking what is written (a full disk) fails the run with a reason.
  Outcome full =
      runRummy("--headless --rounds 1 --seed 5 --round-log /dev/full --config-dir " + config.string());
  EXPECT_EQ(full.exitCode, 1) << full.output;
  EXPECT_NE(full.output.find("error: --round-log: could not write \"/dev/full\""), std::string::npos)
      << full.output;
  std::filesystem::remove_all(config);
  std::filesystem::remove_all(logs);
}

// A stored balance that does not read (past the bound, say) cannot be played with; the stored settings are
// kept aside, as for any damaged value, and the run says where.
TEST(CommandLine, AStoredBalancePastTheBoundIsKeptAsideAndSaid) {
  auto config = scratch("balance");
  std::filesystem::create_directories(config);
  std::ofstream(config / "settings.json")
      << R"({"format": 1, "values": {"chips": {"text": "1000000000000000001"}}})"
      << "\n";
  Outcome run = runRummy("--headless --rounds 1 --seed 3 --config-dir " + config.string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::filesystem::path kept;
  for (const auto& entry : std::filesystem::directory_iterator(config))
    if (entry.path().filename().string().starts_with("settings.json.corrupt-")) kept = entry.path();
  ASSERT_FALSE(kept.empty()) << run.output;
  std::ifstream in(kept);
  EXPECT_NE(std::string((std::istreambuf_iterator<char>(in)), {}).find("1000000000000000001"),
            std::string::npos);
  EXPECT_NE(run.output.find("an unusable value for: chips"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("kept as " + kept.string()), std::string::npos) << run.output;
  std::filesystem::remove_all(config);
}

}  // namespace
