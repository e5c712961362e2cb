/*
 * Runs the command line tool as a child process and checks its exit code, standard output and
 * standard error. runTool starts the program named by RUMMY_CARDS with the given arguments, drains
 * both pipes, and then collects the exit status. The tests compare whole outputs, as text and as
 * JSON, so a changed blank or line order fails them. Bad input must end with exit code 2 and a
 * single line on standard error.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ToolRun {
  // Stays -1 when the tool could not be started or was ended by a signal.
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  // read returns 0 once each write end of the pipe is closed, and a negative value on an error;
  // both end the loop.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs the tool with these arguments; the outputs are small, so reading one pipe after the other is safe.
ToolRun runTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {RUMMY_CARDS};
  argv.insert(argv.end(), args.begin(), args.end());
  // The pointers refer to the strings in argv, so argv must not change or go away before the
  // spawn.
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  // The argument array has to end with a null pointer.
  pointers.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The child has no use for the read ends, which belong to the parent.
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write ends before reading, or readAll would wait forever for the
  // end of the output. This is done after a failed spawn too.
  close(outPipe[1]);
  close(errPipe[1]);
  ToolRun run;
  run.out = readAll(outPipe[0]);
  run.err = readAll(errPipe[0]);
  // Without a child there is no pid to wait for.
  if (spawned != 0) return run;
  int status = 0;
  // Waiting comes after reading: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::vector<std::string> README_HAND = {"H5", "H6", "H7",  "S9",  "S10", "N-5", "C3",
                                              "D3", "S3", "H12", "H13", "D1",  "C8",  "S2"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(RummyCardsTool, MeldsAsTextAndJson) {
  // Fives are wild here, yet H5 stays in its natural run, so the printed joker is the one that
  // completes H12 H13.
  ToolRun text = runTool(with({"--cut", "5", "melds"}, README_HAND));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out,
            "meld: H7 H6 H5\nmeld: S3 C3 D3\nmeld: H12 H13 N-5\nmeld: S9 S10\nleftover: S2 C8 D1\n");
  EXPECT_EQ(text.err, "");

  // The JSON melds carry the trailing blank of Meld::toString, which the text form leaves out.
  ToolRun json = runTool(with({"--cut", "5", "--json", "melds"}, README_HAND));
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"melds\":[\"H7 H6 H5 \",\"S3 C3 D3 \",\"H12 H13 N-5 \",\"S9 S10 \"],"
            "\"leftover\":[\"S2\",\"C8\",\"D1\"]}\n");
}

TEST(RummyCardsTool, SortAsTextAndJson) {
  std::vector<std::string> hand = {"C9", "C10", "H5", "H6", "H7",  "H12", "D1",
                                   "D3", "D13", "S2", "S8", "S13", "JK"};
  // The input JK comes back as N-5 in the output.
  ToolRun text = runTool(with({"--cut", "4", "sort"}, hand));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "H7 H6 H5 C9 C10 N-5 D1 D3 S13 D13 S2 S8 H12\n");
  // Options may also follow the command.
  ToolRun json = runTool(with({"sort"}, with(hand, {"--json", "--cut", "4"})));
  EXPECT_EQ(json.exitCode, 0) << json.err;
  nlohmann::json parsed = nlohmann::json::parse(json.out);
  ASSERT_EQ(parsed["cards"].size(), 13u);
  EXPECT_EQ(parsed["cards"][5], "N-5");
}

TEST(RummyCardsTool, JudgeAsTextAndJson) {
  std::vector<std::string> groups = {"H5 H6 H7 H8", "S2 S3 N-5", "C10 D10 S10", "C12 D12 H12"};
  ToolRun text = runTool(with({"judge"}, groups));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out,
            "H5 H6 H7 H8: PURE_SEQ\nS2 S3 N-5: IMPURE_SEQ\nC10 D10 S10: SET\nC12 D12 H12: SET\n"
            "isShow: true\nlosingPoints: 0\n");

  // The cut JK makes twos wild, so S2:1 and D2 act as jokers beside C13. The last group is no meld
  // and costs 10 + 10 + 10 = 30. The pack number of S2:1 is not shown.
  ToolRun json = runTool({"--json", "--cut", "JK", "judge", "H5 H6 H7", "S2:1 D2 C13", "D13 C12 S11"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "{\"groups\":[{\"cards\":\"H5 H6 H7 \",\"state\":\"PURE_SEQ\"},{\"cards\":\"S2 D2 C13 \",\"state\":"
      "\"JOKER_MELD\"},{\"cards\":\"D13 C12 S11 "
      "\",\"state\":\"NONE\"}],\"isShow\":false,\"losingPoints\":30}\n");

  // Two half runs of different suits and a joker make no run.
  ToolRun mixed = runTool({"judge", "H5 H6 S9 S10 N-5", "C2 C3 C4 C5", "D7 S7 H7"});
  EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
  EXPECT_EQ(mixed.out,
            "H5 H6 S9 S10 N-5: NONE\nC2 C3 C4 C5: PURE_SEQ\nD7 S7 H7: SET\nisShow: false\n"
            "losingPoints: 30\n");
}

TEST(RummyCardsTool, DiscardAsTextAndJson) {
  // The last token, with commas, a blank and a small h, must be read as a card; the same token
  // with a capital H is among the rejected inputs of the next test.
  std::vector<std::string> hand = {"S2", "H9",  "C11", "C6",  "D13", "H1", "H2",
                                   "H3", "S10", "S11", "S12", "C8",  "D8", "10,h, 1"};
  ToolRun text = runTool(with({"discard"}, hand));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "D13\n");
  // The other three cards form a run, so the joker has to go, and here its pack number is printed.
  ToolRun json = runTool({"--json", "discard", "H5", "H6", "H7", "N-5:1"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, "{\"card\":\"N-5:1\"}\n");
}

TEST(RummyCardsTool, BadInputGetsOneLineAndExitCodeTwo) {
  // The cases cover unknown cards, missing cards or commands, the same card twice within a hand or
  // across groups, an empty group, a pack or cut out of range, and bytes that could spoil the
  // message, such as a line break inside a token.
  const std::vector<std::vector<std::string>> cases = {
      {"melds", "H5", "X5"},
      {"melds"},
      {"sort", "H5", "H6", "H5"},
      {"judge", "H5 H6 H7", "H7 S7 D7"},
      {"judge", "H5 H6 H7", ""},
      {"discard", "H5:2"},
      {"--cut", "14", "melds", "H5"},
      {"--cut", "Q", "melds", "H5"},
      {"shuffle", "H5"},
      {},
      {"melds", "10,H, 1"},
      {"melds", "H5\nX"},
      {"--cut", "\xff", "melds", "H5"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += "'" + arg + "' ";
    SCOPED_TRACE(shown);
    ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // This has to stop the case: for an empty string size() - 1 wraps around to npos, which is
    // also what find returns, so the next check would pass.
    ASSERT_FALSE(run.err.empty());
    // The first line break must be the last character, which means exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

}  // namespace
