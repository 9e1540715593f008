// Parsing a finished reply into one value, or refusing it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/console/reply_parse.h"

namespace mirdax::runtime {
namespace {

struct ParseCase {
  std::string reply;
  std::optional<std::string> value;  // nothing: refused
};

class ReplyParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReplyParseTest, GivesTheValueOrRefuses) {
  const ParseCase& c = GetParam();
  std::optional<std::string_view> value = parse_reply(c.reply);
  ASSERT_EQ(value.has_value(), c.value.has_value()) << "reply [" << c.reply << "]";
  if (value) {
    EXPECT_EQ(std::string(*value), *c.value) << "reply [" << c.reply << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParseTest,
    ::testing::Values(ParseCase{"abc", "abc"},                    //
                      ParseCase{"", ""},                          // empty reply
                      ParseCase{"   ", ""},                       // blanks alone
                      ParseCase{"  x  ", "x"},                    // blanks around
                      ParseCase{"\"  x  \"", "  x  "},            // quoted keeps them
                      ParseCase{"a,b", std::nullopt},             // two fields
                      ParseCase{",", std::nullopt},               //
                      ParseCase{"a b,", std::nullopt},            //
                      ParseCase{"\"a,b\"", "a,b"},                // comma inside quotes
                      ParseCase{"  \"ab\"  ", "ab"},              // blanks after the quote
                      ParseCase{"\"ab\"c", std::nullopt},         // text after the quote
                      ParseCase{"\"ab\",c", std::nullopt},        //
                      ParseCase{"\"ab  ", "ab  "},                // never closed
                      ParseCase{"\"", ""},                        // only a quote
                      ParseCase{"\"\"", ""},                      //
                      ParseCase{"a\"b\" c", "a\"b\" c"},          // quotes inside a value
                      ParseCase{"say \"hi\"  ", "say \"hi\""}));  //

}  // namespace
}  // namespace mirdax::runtime
