/*
 * Feeds a recorded log through a live `Round` and compares line by line. A "round" line replaces
 * the current round, and a command line is applied to it, its outcome rendered through
 * `RoundLog::outcomeLines` into a list of expected lines. Event and refusal lines are then matched
 * against that list in order. The list must be used up before the next setup or command and at the
 * end of the log, so missing outcomes are caught as well as differing ones.
 */
#include "round/RoundReplay.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "round/Round.h"
#include "round/RoundLog.h"

namespace rummy::round {

using nlohmann::json;

namespace {

// Takes the report by value, so the counts gathered before the failing line are still returned.
ReplayReport fail(ReplayReport report, int line, std::string problem) {
  report.ok = false;
  report.line = line;
  report.problem = std::move(problem);
  return report;
}

}  // namespace

ReplayReport RoundReplay::replay(std::istream& log) {
  ReplayReport report;
  std::optional<Round> round;
  // The lines the last command gave when replayed, still to be matched against the log.
  std::vector<json> expected;
  std::size_t nextExpected = 0;
  std::string text;
  int lineNumber = 0;
  while (std::getline(log, text)) {
    ++lineNumber;
    if (text.empty()) continue;
    // With exceptions turned off, a malformed line comes back as a discarded value, which the next
    // check turns into a failure.
    json line = json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object()) return fail(report, lineNumber, "not a JSON object");
    if (line.contains("shared")) continue;
    // The clock reading is not part of the replayed lines, so leaving it in would make the
    // comparison below fail.
    line.erase("clock");
    const bool isOutcome = line.contains("event") || line.contains("refused");
    if (isOutcome) {
      // Also catches an outcome before any command, since the list is then empty.
      if (nextExpected >= expected.size())
        return fail(report, lineNumber, "the log holds more than the command gave: " + text);
      if (line != expected[nextExpected])
        return fail(report, lineNumber, "logged " + text + ", replayed " + expected[nextExpected].dump());
      ++nextExpected;
      continue;
    }
    if (nextExpected < expected.size())
      return fail(report, lineNumber, "the replayed command gave more: " + expected[nextExpected].dump());
    auto time = line.find("t");
    if (time == line.end() || !time->is_number()) return fail(report, lineNumber, "a line without its time");
    if (auto setup = line.find("round"); setup != line.end()) {
      std::optional<RoundSetup> parsed = RoundLog::setupFromJson(*setup);
      if (!parsed) return fail(report, lineNumber, "a round line that is not a setup");
      round.emplace(std::move(*parsed));
      ++report.rounds;
      expected.clear();
      nextExpected = 0;
      continue;
    }
    std::optional<Command> command = RoundLog::commandFromJson(line);
    if (!command) return fail(report, lineNumber, "neither a setup, a command nor an outcome: " + text);
    if (!round) return fail(report, lineNumber, "a command before the first round line");
    const double now = time->get<double>();
    const Phase before = round->phase();
    // The logged time drives both the round and the rendered lines, so "t" is compared along with
    // the rest.
    expected = RoundLog::outcomeLines(now, round->apply(*command, now));
    nextExpected = 0;
    ++report.commands;
    // Only the step into `Settled` counts, so later commands to a settled round do not count it
    // again.
    if (before != Phase::Settled && round->phase() == Phase::Settled) ++report.settled;
  }
  if (nextExpected < expected.size())
    return fail(report, lineNumber,
                "the log ends before the last command's outcome: " + expected[nextExpected].dump());
  return report;
}

}  // namespace rummy::round
