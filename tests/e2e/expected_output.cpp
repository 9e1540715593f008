/*
 * Builds, byte for byte, the text that a run should leave in its log and on standard output, and
 * checks finished runs against it. The builders return plain strings that tests join in the order
 * the output appears; the log blocks all get their line ends from one CR LF joiner. The two checks
 * return an assertion result, so a failed test prints the bytes it got.
 */
#include "e2e/expected_output.h"

#include <map>
#include <regex>

namespace mirdax::e2e {
namespace {

// Built on each call: test tables in other files use these while they are
// being set up.
std::string stars() {
  return std::string(54, '*');
}
std::string dashes() {
  return std::string(54, '-');
}

// Lets a message stand literally inside a larger pattern: "a.b" becomes "a\.b", so the dot matches
// only a dot.
std::string regex_escape(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string crlf_lines(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const auto& text : texts) bytes += text + "\r\n";
  return bytes;
}

std::string match_line(std::string_view text, std::string_view name, long number) {
  return "Found \"" + std::string(text) + "\" in: " + std::string(name) + "(" +
         std::to_string(number) + ")";
}

std::string not_found_line(std::string_view text) {
  return "\"" + std::string(text) + "\" not found";
}

std::string log_header(std::string_view text) {
  // The last, empty text adds a blank line between the header and the body.
  return crlf_lines({stars(), "Searching for: " + std::string(text), stars(), ""});
}

std::string log_group(std::string_view text, const std::vector<std::string>& body) {
  return log_header(text) + crlf_lines(body) +
         crlf_lines({"", dashes(), "End of search for: " + std::string(text), dashes(), ""});
}

std::string prompt_and_reply(std::string_view prompt, std::string_view reply) {
  return std::string(prompt) + std::string(reply) + "\r\n";
}

::testing::AssertionResult is_report_after(const std::string& out, const std::string& before,
                                           std::string_view message, std::string* location) {
  // An `out` shorter than `before` also compares unequal, so the substr below cannot start past
  // the end.
  if (out.compare(0, before.size(), before) != 0) {
    return ::testing::AssertionFailure() << "output does not begin as expected\n  expected start: "
                                         << ::testing::PrintToString(before)
                                         << "\n  actual output:  " << ::testing::PrintToString(out);
  }
  const std::regex report("\r\n" + regex_escape(message) +
                          " in module MIRDAX   at address ([0-9A-F]{4}:[0-9A-F]{4})\r\n");
  std::smatch found;
  // A named string, because `found` keeps iterators into it that are read after the match.
  const std::string rest = out.substr(before.size());
  // The whole rest has to match, so a second report or a closing prompt fails here.
  if (!std::regex_match(rest, found, report)) {
    return ::testing::AssertionFailure()
           << "no single error report for \"" << message << "\" after the expected start\n"
           << "  actual rest: " << ::testing::PrintToString(rest);
  }
  if (location != nullptr) *location = found[1];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ended_cleanly(const RunResult& run) {
  if (run.timed_out) {
    return ::testing::AssertionFailure()
           << "mirdax was still running at the time limit and was killed; output so far: "
           << ::testing::PrintToString(run.out);
  }
  if (!run.exited) return ::testing::AssertionFailure() << "mirdax was ended by a signal";
  // The status is looked at only once the run is known to have exited by itself.
  if (run.exit_status != 0) {
    return ::testing::AssertionFailure() << "exit status " << run.exit_status;
  }
  if (!run.err.empty()) {
    return ::testing::AssertionFailure() << "standard error: " << run.err;
  }
  return ::testing::AssertionSuccess();
}

std::string source_lines(int count, const std::vector<std::pair<int, std::string>>& texts) {
  // If a line number is given twice, the first text stays; numbers outside 1 to `count` are never
  // looked up.
  std::map<int, std::string> at(texts.begin(), texts.end());
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    const auto it = at.find(n);
    bytes +=
        (it != at.end() ? it->second : "  total = total + " + std::to_string(n) + ";") + "\r\n";
  }
  return bytes;
}

}  // namespace mirdax::e2e
