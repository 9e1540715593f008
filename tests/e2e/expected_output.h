// The bytes a run is expected to leave: search log groups, screen lines as
// they reach redirected standard output, and the error report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/run_mirdax.h"

namespace mirdax::e2e {

inline constexpr std::string_view kSearchPrompt = "Search for:";
inline constexpr std::string_view kRepeatPrompt = "Search another string? (y,n)";

// Each text followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& texts);

std::string match_line(std::string_view text, std::string_view name, long number);
std::string not_found_line(std::string_view text);

// The header block of one search, as the log holds it.
std::string log_header(std::string_view text);
// One complete search in the log: header, body lines (match lines or the
// not-found line), footer.
std::string log_group(std::string_view text, const std::vector<std::string>& body);

// A prompt and its reply as redirected standard output shows them.
std::string prompt_and_reply(std::string_view prompt, std::string_view reply);

// `out` is exactly `before` followed by one error report for `message` and
// nothing after it (so no closing pause). The report's location goes to
// `location` when given.
::testing::AssertionResult is_report_after(const std::string& out, const std::string& before,
                                           std::string_view message,
                                           std::string* location = nullptr);

// Every ending of a run that these tests make is orderly: exit status 0,
// nothing on standard error.
::testing::AssertionResult ended_cleanly(const RunResult& run);

// A source file of `count` CR LF lines of filler, with `texts` put on the
// given 1-based line numbers.
std::string source_lines(int count, const std::vector<std::pair<int, std::string>>& texts);

}  // namespace mirdax::e2e
