/*
 * Feeds lists of host file names to dos_view and compares the whole result, in which each host
 * name is paired with its DOS name. Small builders make the long numbered lists and their expected
 * views, for the rows where alias numbers reach two digits. Separate tests cover the helpers for
 * single names: which names are valid short names as they stand, how letter case is treated, and
 * which names mean a device.
 */
#include "platform/host/fs/dos_names.h"
#include "platform/host/fs/dos_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirdax::platform::host {
namespace {

using View = std::vector<DosEntry>;

struct ViewCase {
  const char* what;
  std::vector<std::string> host_names;
  View expected;  // in byte order of the host names
};

class DosViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(DosViewTest, GivesEachEntryItsDosName) {
  EXPECT_EQ(dos_view(GetParam().host_names), GetParam().expected) << GetParam().what;
}

std::vector<std::string> numbered(const std::string& stem, int from, int to,
                                  const std::string& tail) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i)
    names.push_back(stem + (i < 10 ? "0" : "") + std::to_string(i) + tail);
  return names;
}

// Pairs the i-th name with the i-th alias, so aliases needs at least to - from + 1 entries.
View numbered_view(const std::string& stem, int from, int to, const std::string& tail,
                   const std::vector<std::string>& aliases) {
  View view;
  std::vector<std::string> names = numbered(stem, from, to, tail);
  for (size_t i = 0; i < names.size(); ++i) view.push_back({names[i], aliases[i]});
  return view;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Appends without sorting, so the result is in byte order only if the names in a sort before those
// in b, as the abcdef names do before the abcdeg ones.
View joined(View a, const View& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A DOS name has 8 bytes before the dot. LONGNA~9 fills them with 6 bytes of stem, and ~10 leaves
// room for only 5.
const std::vector<std::string> first_ten = {
    "LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT", "LONGNA~5.TXT",
    "LONGNA~6.TXT", "LONGNA~7.TXT", "LONGNA~8.TXT", "LONGNA~9.TXT", "LONGN~10.TXT"};

INSTANTIATE_TEST_SUITE_P(
    Views, DosViewTest,
    ::testing::Values(
        ViewCase{"valid short names stand as they are, in upper case",
                 {"progs.src", "MAIN.HC", "a", "My File.txt", "caf\xe9.txt", "x~1"},
                 {{"MAIN.HC", "MAIN.HC"},
                  {"My File.txt", "MY FILE.TXT"},
                  {"a", "A"},
                  {"caf\xe9.txt", "CAF\xe9.TXT"},
                  {"progs.src", "PROGS.SRC"},
                  {"x~1", "X~1"}}},
        ViewCase{"long names get aliases",
                 {"parser_tables.hc", "abcdefghi.hc", "Makefile.linux", ".gitignore"},
                 {{".gitignore", "GITIGN~1"},
                  {"Makefile.linux", "MAKEFI~1.LIN"},
                  {"abcdefghi.hc", "ABCDEF~1.HC"},
                  {"parser_tables.hc", "PARSER~1.HC"}}},
        ViewCase{"blanks and dots dropped, forbidden bytes made _, extension cut to 3",
                 {"my file+1.c", "a.b.c", "foo.", "x.jpeg", "a;b", "tab\tname"},
                 {{"a.b.c", "AB~1.C"},
                  {"a;b", "A_B~1"},
                  {"foo.", "FOO~1"},
                  {"my file+1.c", "MYFILE~1.C"},
                  {"tab\tname", "TAB_NA~1"},
                  {"x.jpeg", "X~1.JPE"}}},
        ViewCase{"names sharing a stem are numbered in byte order",
                 {"abcdefxyz.hc", "abcdefghi.hc", "abcdefghi.c"},
                 {{"abcdefghi.c", "ABCDEF~1.C"},
                  {"abcdefghi.hc", "ABCDEF~1.HC"},
                  {"abcdefxyz.hc", "ABCDEF~2.HC"}}},
        ViewCase{"an alias that is another entry's plain name is passed over",
                 {"abcdefghi.hc", "ABCDEF~1.HC", "abcdefxyz.hc", "abcdef~3.hc"},
                 {{"ABCDEF~1.HC", "ABCDEF~1.HC"},
                  {"abcdefghi.hc", "ABCDEF~2.HC"},
                  {"abcdefxyz.hc", "ABCDEF~4.HC"},
                  {"abcdef~3.hc", "ABCDEF~3.HC"}}},
        ViewCase{"names equal but for letter case all get aliases",
                 {"main.hc", "Main.hc", "other.hc", "MAIN.HC"},
                 {{"MAIN.HC", "MAIN~1.HC"},
                  {"Main.hc", "MAIN~2.HC"},
                  {"main.hc", "MAIN~3.HC"},
                  {"other.hc", "OTHER.HC"}}},
        ViewCase{"from ~10 on the alias keeps 5 bytes of the stem",
                 numbered("longname", 1, 10, ".txt"),
                 numbered_view("longname", 1, 10, ".txt", first_ten)},
        ViewCase{
            "stems that differ only in their sixth byte meet at ~10 and share no alias",
            joined(numbered("abcdef", 1, 10, "x"), numbered("abcdeg", 1, 10, "x")),
            joined(numbered_view("abcdef", 1, 10, "x",
                                 {"ABCDEF~1", "ABCDEF~2", "ABCDEF~3", "ABCDEF~4", "ABCDEF~5",
                                  "ABCDEF~6", "ABCDEF~7", "ABCDEF~8", "ABCDEF~9", "ABCDE~10"}),
                   numbered_view("abcdeg", 1, 10, "x",
                                 {"ABCDEG~1", "ABCDEG~2", "ABCDEG~3", "ABCDEG~4", "ABCDEG~5",
                                  "ABCDEG~6", "ABCDEG~7", "ABCDEG~8", "ABCDEG~9", "ABCDE~11"}))}),
    [](const ::testing::TestParamInfo<ViewCase>& param) {
      // The index is used because the descriptions hold blanks and commas, which a GoogleTest name
      // may not contain.
      return "case" + std::to_string(param.index);
    });

// The limits are 8 bytes, then at most one dot followed by 1 to 3 bytes. Blanks inside the name
// and bytes above 127 are accepted; control bytes are not.
TEST(ShortNameTest, ValidityOfNamesAsTheyStand) {
  struct Case {
    const char* name;
    bool valid;
  };
  for (const Case& c :
       {Case{"A", true}, Case{"ABCDEFGH.IJK", true}, Case{"MY FILE.TXT", true}, Case{"A~1.B", true},
        Case{"ABCDEFGHI", false}, Case{"A.BCDE", false}, Case{"A.B.C", false}, Case{".A", false},
        Case{"A.", false}, Case{"", false}, Case{"A+B", false}, Case{"A\\B", false},
        Case{"A\x1f", false}, Case{"A*", false}, Case{"\xe9T\xe9.TXT", true}}) {
    EXPECT_EQ(is_valid_short_name(c.name), c.valid) << c.name;
  }
}

// The bytes {, @ and [ lie right beside the letter ranges, so a bound that is off by one would
// change them. The bytes E9 and C9 differ by 32, just as ASCII letter cases do, and still must not
// match.
TEST(ShortNameTest, LetterCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(upper_case("abz\xe9~{"), "ABZ\xe9~{");
  EXPECT_EQ(lower_case("ABZ\xc9@["), "abz\xc9@[");
  EXPECT_TRUE(same_ignoring_case("Progs.Src", "PROGS.SRC"));
  EXPECT_FALSE(same_ignoring_case("\xe9", "\xc9"));
  EXPECT_FALSE(same_ignoring_case("AB", "ABC"));
}

// Letter case and whatever follows the dot are ignored, even an empty extension as in PRN., but
// the part before the dot must match in full: CONS, NULL and XNUL are ordinary names.
TEST(ReservedDeviceTest, ReservedNamesWithOrWithoutExtension) {
  EXPECT_EQ(reserved_device("CON"), DosDevice::Console);
  EXPECT_EQ(reserved_device("nul.txt"), DosDevice::Null);
  EXPECT_EQ(reserved_device("Aux.Dat"), DosDevice::Auxiliary);
  EXPECT_EQ(reserved_device("PRN."), DosDevice::Printer);
  EXPECT_EQ(reserved_device("CONS"), std::nullopt);
  EXPECT_EQ(reserved_device("NULL.TXT"), std::nullopt);
  EXPECT_EQ(reserved_device("XNUL"), std::nullopt);
}

}  // namespace
}  // namespace mirdax::platform::host
