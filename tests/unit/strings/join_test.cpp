// Joining in one step against the chain of calls it stands for: the same
// result, in the same slot and place, and the store left the same; where it
// cannot be sure, it declines and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {
namespace {

// One store, made ready the same way for the chain and for the join.
struct Store {
  platform::sim::SimMachine machine;
  Runtime rt{machine};
  ByteString text;
  ByteString name;

  // `released` results are made and released first, leaving free slots;
  // `filler` bytes are kept between them and the variables.
  Store(int released, int filler, const std::string& text_bytes) {
    init_string_store(rt.strings);
    std::vector<ByteString> made;
    for (int i = 0; i < released; ++i) made.push_back(make_result(rt, std::string(5, 'r')));
    ByteString kept;
    if (filler > 0) assign(rt, kept, make_result(rt, std::string(filler, 'f')));
    for (ByteString s : made) release(rt, s);
    assign(rt, text, make_result(rt, text_bytes));
    assign(rt, name, make_result(rt, "C:\\SRC\\MAIN.HC"));
  }

  // The chain the tool builds its match line with.
  ByteString chain(int32_t number) {
    ByteString line = concat(rt, "Found ", char_of(rt, 34));
    line = concat(rt, line, text);
    line = concat(rt, line, char_of(rt, 34));
    line = concat(rt, line, " in: ");
    line = concat(rt, line, name);
    line = concat(rt, line, "(");
    line = concat(rt, line, trim_left(rt, trim_right(rt, number_text(rt, number))));
    return concat(rt, line, ")");
  }

  bool join(const std::string& digits, ByteString& joined) {
    const ByteString parts[] = {
        "Found \"", text, "\" in: ",
        name,       "(",  ByteString(digits.data(), static_cast<int16_t>(digits.size())),
        ")"};
    return join_without_fault(rt, parts, joined);
  }
};

void expect_same_store(const StringStore& a, const StringStore& b) {
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.limit, b.limit);
  EXPECT_EQ(a.free_slots, b.free_slots);
  ASSERT_EQ(a.slots.size(), b.slots.size());
  for (size_t i = 0; i < a.slots.size(); ++i) {
    EXPECT_EQ(a.slots[i].offset, b.slots[i].offset) << "slot " << i;
    EXPECT_EQ(a.slots[i].length, b.slots[i].length) << "slot " << i;
    EXPECT_EQ(a.slots[i].in_use, b.slots[i].in_use) << "slot " << i;
    if (a.slots[i].in_use && a.slots[i].length > 0) {
      EXPECT_EQ(0, std::memcmp(&a.area[a.slots[i].offset - 2], &b.area[b.slots[i].offset - 2],
                               static_cast<size_t>(a.slots[i].length) + 2))
          << "slot " << i;
    }
  }
}

TEST(JoinWithoutFaultTest, GivesWhatTheChainGivesAndLeavesTheStoreAlike) {
  struct Case {
    int released;
    int filler;
    std::string text;
    int32_t number;
    std::string digits;
  } cases[] = {
      {0, 0, "needle", 1, "1"},
      {3, 0, ";", 4330495, "4330495"},
      {1, 101, "zebra_quux", -7, "-7"},
      {2, 30000, std::string(254, 'x'), 2147483647, "2147483647"},
      {0, 0, "odd", 0, "0"},
      {5, 7, "ab", static_cast<int32_t>(0x80000000u), "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12) + " " + c.digits);
    Store chained(c.released, c.filler, c.text);
    Store joined(c.released, c.filler, c.text);
    ByteString by_chain = chained.chain(c.number);
    ByteString by_join;
    ASSERT_TRUE(joined.join(c.digits, by_join));
    EXPECT_EQ(by_join.kind, StringKind::Result);
    EXPECT_EQ(by_join.slot, by_chain.slot);
    EXPECT_EQ(view_of(joined.rt, by_join), view_of(chained.rt, by_chain));
    expect_same_store(joined.rt.strings, chained.rt.strings);
  }
}

TEST(JoinWithoutFaultTest, DeclinesWhereItCannotBeSureAndChangesNothing) {
  Store store(2, 0, "needle");
  // Too little room for twice the joined line beyond the strings.
  ByteString kept[2];
  int room = store.rt.strings.limit - store.rt.strings.top - 2 - 120;
  for (ByteString& part : kept) {
    assign(store.rt, part, make_result(store.rt, std::string(static_cast<size_t>(room / 2), 'k')));
  }
  std::vector<StringSlot> slots = store.rt.strings.slots;
  int top = store.rt.strings.top;
  std::vector<uint16_t> free_slots = store.rt.strings.free_slots;
  ByteString joined;
  EXPECT_FALSE(store.join("1", joined));
  EXPECT_EQ(store.rt.strings.top, top);
  EXPECT_EQ(store.rt.strings.free_slots, free_slots);
  EXPECT_EQ(store.rt.strings.slots.size(), slots.size());

  // A result among the parts, which the chain would release, and an empty
  // part, which it would join by a copy.
  Store other(0, 0, "needle");
  ByteString result = make_result(other.rt, "12");
  const ByteString with_result[] = {"Found ", other.text, result};
  EXPECT_FALSE(join_without_fault(other.rt, with_result, joined));
  const ByteString with_empty[] = {"Found ", ByteString(), other.text};
  EXPECT_FALSE(join_without_fault(other.rt, with_empty, joined));
  EXPECT_EQ(view_of(other.rt, result), "12");
}

}  // namespace
}  // namespace mirdax::runtime
