// The string operations at their edges, and the string store's capacity.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {
namespace {

class StringsTest : public ::testing::Test {
 protected:
  StringsTest() { init_string_store(rt.strings); }

  ByteString result(const std::string& bytes) { return make_result(rt, bytes); }
  std::string text(ByteString s) { return std::string(view_of(rt, s)); }
  // Runs an operation and returns the error it raised, or 0.
  template <typename F>
  int error_of(F operation) {
    try {
      operation();
    } catch (const RunFailure& failure) {
      return static_cast<int>(failure.error);
    }
    return 0;
  }
  // Bytes still held by the store between its strings and its blocks.
  int live_results() {
    int count = 0;
    for (const StringSlot& slot : rt.strings.slots) count += slot.in_use ? 1 : 0;
    return count;
  }

  platform::sim::SimMachine machine;
  Runtime rt{machine};
};

TEST_F(StringsTest, NumberTextHasSignPositionAndBareDigits) {
  struct Case {
    int32_t n;
    const char* text;
  } cases[] = {{0, " 0"},
               {1, " 1"},
               {42, " 42"},
               {-7, "-7"},
               {2147483647, " 2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) {
    EXPECT_EQ(text(number_text(rt, c.n)), c.text) << c.n;
    EXPECT_EQ(text(trim_left(rt, trim_right(rt, number_text(rt, c.n)))),
              std::string(c.text).substr(c.text[0] == ' ' ? 1 : 0));
  }
}

TEST_F(StringsTest, FindTextPositions) {
  struct Case {
    const char* hay;
    const char* needle;
    int position;
  } cases[] = {{"", "", 0},
               {"", "a", 0},
               {"abc", "", 1},
               {"ab", "abc", 0},
               {"xmainmain", "main", 2},
               {"main", "Main", 0},
               {"aab", "ab", 2},
               {"abcab", "cab", 3},
               {"a\xff"
                "b",
                "\xff", 2},
               {"abc", "abc", 1},
               {"abc", "c", 3},
               {"abab", "bb", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(rt, result(c.hay), result(c.needle)), c.position)
        << c.hay << " / " << c.needle;
  }
  EXPECT_EQ(live_results(), 0) << "find_text releases result arguments";
}

TEST_F(StringsTest, SubstringCountsAndErrors) {
  EXPECT_EQ(text(substring(rt, "abc", 1, 10)), "abc");
  EXPECT_EQ(text(substring(rt, "abc", 2, 1)), "b");
  EXPECT_EQ(text(substring(rt, "abc", 1, 0)), "");
  EXPECT_EQ(text(substring(rt, "abc", 4, 1)), "");
  EXPECT_EQ(error_of([&] { substring(rt, "abc", 1, -1); }), 5);
  EXPECT_EQ(error_of([&] { substring(rt, "abc", 0, 1); }), 5);
}

TEST_F(StringsTest, CharOfRange) {
  EXPECT_EQ(text(char_of(rt, 34)), "\"");
  EXPECT_EQ(text(char_of(rt, 0)), std::string(1, '\0'));
  EXPECT_EQ(error_of([&] { char_of(rt, 256); }), 5);
  EXPECT_EQ(error_of([&] { char_of(rt, -1); }), 5);
}

TEST_F(StringsTest, TrimsTouchOnlyBlanksAtTheirOwnEnd) {
  EXPECT_EQ(text(trim_right(rt, "\t a  ")), "\t a");
  EXPECT_EQ(text(trim_left(rt, "  a \t")), "a \t");
  EXPECT_EQ(text(trim_left(rt, "   ")), "");
  EXPECT_EQ(text(trim_right(rt, "")), "");
}

TEST_F(StringsTest, LowerCaseChangesCapitalsOnly) {
  EXPECT_EQ(text(lower_case(rt,
                            "@AZ[\xc4"
                            "b")),
            "@az[\xc4"
            "b");
  EXPECT_TRUE(equals(rt, lower_case(rt, "Y"), "y"));
  EXPECT_TRUE(equals(rt, lower_case(rt, "N"), "n"));
}

TEST_F(StringsTest, EqualsComparesLengthAndBytes) {
  EXPECT_TRUE(equals(rt, "", ""));
  EXPECT_FALSE(equals(rt, "y", "y "));
  EXPECT_FALSE(equals(rt, "\x80", "\x7f"));
}

TEST_F(StringsTest, ConcatOverTheLimitFailsBeforeSeekingRoom) {
  std::string half(16384, 'x');
  ByteString a, b;
  assign(rt, a, result(half));
  assign(rt, b, result(half));
  EXPECT_EQ(error_of([&] { concat(rt, a, b); }), 5);
  EXPECT_EQ(text(concat(rt, "ab", "cd")), "abcd");
}

TEST_F(StringsTest, AssignKeepsAndReplacesVariables) {
  ByteString v, w;
  assign(rt, v, "constant");
  assign(rt, w, v);
  assign(rt, v, concat(rt, v, "!"));
  EXPECT_EQ(text(v), "constant!");
  EXPECT_EQ(text(w), "constant");
  assign(rt, v, "");
  EXPECT_EQ(text(v), "");
}

// The copy that an assign from another variable makes may have to compact
// the store first, which moves the variable it copies.
TEST_F(StringsTest, AssignCopiesAVariableThatCompactionMoves) {
  ByteString gone, source, copy;
  assign(rt, gone, result(std::string(30000, 'g')));
  assign(rt, source, result("the source"));
  assign(rt, gone, "");  // a hole in front of the source
  ByteString filler = result(std::string(string_space - rt.strings.top - 8, 'f'));
  assign(rt, copy, source);
  EXPECT_EQ(text(copy), "the source");
  EXPECT_EQ(text(source), "the source");
  release(rt, filler);
}

TEST_F(StringsTest, StoreCompactsReleasedRoomAndFailsOnlyWhenFull) {
  ByteString line;
  std::string bytes(1000, 'q');
  // Far more than the store holds at once: released room must come back.
  for (int i = 0; i < 500; ++i) assign(rt, line, result(bytes + std::to_string(i)));
  EXPECT_EQ(text(line), bytes + "499");

  // Fill the store with live variables until it refuses.
  ByteString held[80];
  int error = 0;
  int stored = 0;
  for (ByteString& h : held) {
    error = error_of([&] { assign(rt, h, result(bytes)); });
    if (error != 0) break;
    ++stored;
  }
  EXPECT_EQ(error, 14);
  // 1000 bytes and a two-byte link each, beside the 1003-byte line.
  EXPECT_EQ(stored, (string_space - 1006) / 1002);
  EXPECT_EQ(text(line), bytes + "499") << "a failed assign keeps the old value";
}

// Compaction moves the live strings down in the order they lie in the area,
// whatever the order of their slots, and leaves no room between them.
TEST_F(StringsTest, CompactionKeepsTheOrderOfTheLiveStrings) {
  ByteString big, third, second, first;
  assign(rt, big, result(std::string(30000, 'b')));  // stays where it is
  ByteString gone = result(std::string(100, 'g'));
  assign(rt, third, result("third"));
  release(rt, gone);
  assign(rt, second, result("second!"));  // a slot below that of `third`
  assign(rt, first, result("first"));
  ASSERT_LT(second.slot, third.slot);
  // Too long for the room left at the end; it fits once the 102 bytes of
  // the released string at the start come back.
  int length = string_space - rt.strings.top + 48;
  ByteString filler = result(std::string(static_cast<size_t>(length), 'f'));
  const auto offset_of = [&](ByteString s) { return rt.strings.slots[s.slot].offset - 30002; };
  EXPECT_EQ(offset_of(big), -30000);
  EXPECT_EQ(offset_of(third), 2);
  EXPECT_EQ(offset_of(second), 2 + 6 + 2);
  EXPECT_EQ(offset_of(first), 10 + 8 + 2);
  EXPECT_EQ(offset_of(filler), 20 + 6 + 2);
  EXPECT_EQ(rt.strings.top, 30002 + 28 + length);  // an even length
  EXPECT_EQ(text(big), std::string(30000, 'b'));
  EXPECT_EQ(text(third), "third");
  EXPECT_EQ(text(second), "second!");
  EXPECT_EQ(text(first), "first");
  release(rt, filler);
}

TEST_F(StringsTest, EmptyValuesTakeNoRoom) {
  ByteString v;
  assign(rt, v, "");
  EXPECT_EQ(rt.strings.top, 0);
  EXPECT_EQ(text(concat(rt, "", "")), "");
  EXPECT_EQ(rt.strings.top, 0);
}

}  // namespace
}  // namespace mirdax::runtime
