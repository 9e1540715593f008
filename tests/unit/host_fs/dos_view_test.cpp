// The compact DOS view of one directory: lookups by DOS name and by host
// name, the files the program adds, long runs of alias numbers, and the
// bytes a large view holds.
#include "platform/host/fs/dos_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace mirdax::platform::host {
namespace {

DosView view_of(const std::vector<std::string>& names) {
  DosView view;
  for (const std::string& name : names) view.add_listed(name, 0);
  view.finish();
  return view;
}

std::string found(const DosView& view, std::string_view component) {
  std::optional<size_t> entry = view.find(component);
  return entry ? std::string(view.host_name(*entry)) : "(none)";
}

TEST(DosViewTest, LooksUpDosNamesFirstThenHostNamesIgnoringCase) {
  DosView view = view_of({"Main.hc", "MAIN.hC", "main.hc", "Other.hc", "OTHER.HC", "ab~1.hc",
                          "AB~1.HC", "parser_tables.hc"});
  struct Case {
    const char* component;
    const char* host_name;
  };
  for (const Case& c : {
           Case{"main~1.hc", "MAIN.hC"},  // aliases in byte order of the host names
           Case{"MAIN~3.HC", "main.hc"},
           Case{"Main.hc", "Main.hc"},    // a host name spelt as asked
           Case{"MAIN.HC", "main.hc"},    // else the lower-case spelling
           Case{"oTHER.hc", "OTHER.HC"},  // else the first in byte order
           Case{"AB~1.HC", "AB~1.HC"},    // the alias AB~1.HC wins over the host name ab~1.hc
           Case{"PARSER~1.HC", "parser_tables.hc"},
           Case{"parser_tables.HC", "parser_tables.hc"},
           Case{"MAIN~4.HC", "(none)"},
           Case{"PARSER.HC", "(none)"},
       }) {
    EXPECT_EQ(found(view, c.component), c.host_name) << c.component;
  }
  ASSERT_TRUE(view.find_host_name("main.hc"));
  EXPECT_EQ(view.dos_name(*view.find_host_name("main.hc")), "MAIN~3.HC");
  EXPECT_FALSE(view.find_host_name("MAIN.HC"));
}

TEST(DosViewTest, CreatedFilesTakeAFreeNameAndRenumberNothing) {
  DosView view = view_of({"abcdefghi.hc", "abcdef~2.hc", "readme.txt"});
  view.add_created("new.txt", 0);
  view.add_created("abcdefaaa.hc", 0);  // sorts first, yet takes the first free number
  view.add_created("ABCDEF~2.HC", 0);   // a valid name that another entry has
  view.add_created("readme.txt", 0);    // there already
  EXPECT_EQ(view.size(), 6u);
  for (auto [host, dos] :
       {std::pair{"abcdefghi.hc", "ABCDEF~1.HC"}, std::pair{"abcdef~2.hc", "ABCDEF~2.HC"},
        std::pair{"new.txt", "NEW.TXT"}, std::pair{"abcdefaaa.hc", "ABCDEF~3.HC"},
        std::pair{"ABCDEF~2.HC", "ABCDEF~4.HC"}}) {
    ASSERT_TRUE(view.find_host_name(host)) << host;
    EXPECT_EQ(view.dos_name(*view.find_host_name(host)), dos) << host;
    EXPECT_EQ(found(view, dos), host);
  }
}

TEST(DosViewTest, AliasNumbersPastNinetyNineKeepFourBytesOfTheStem) {
  std::vector<std::string> names;
  for (int i = 1; i <= 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "abcdefgh%03d.c", i);
    names.push_back(name);
  }
  DosView view = view_of(names);
  EXPECT_EQ(view.dos_name(0), "ABCDEF~1.C");
  EXPECT_EQ(view.dos_name(8), "ABCDEF~9.C");
  EXPECT_EQ(view.dos_name(9), "ABCDE~10.C");
  EXPECT_EQ(view.dos_name(98), "ABCDE~99.C");
  EXPECT_EQ(view.dos_name(99), "ABCD~100.C");
  EXPECT_EQ(view.dos_name(119), "ABCD~120.C");
}

// A hundred thousand entries, plain or aliased, take well under 100 bytes
// each beyond the bytes of their names.
TEST(DosViewTest, ALargeViewIsCompact) {
  for (const char* pattern : {"F%07d.HC", "source_file_%07d.hc"}) {
    DosView view;
    size_t name_bytes = 0;
    for (int i = 0; i < 100001; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, pattern, (i * 7919) % 100001);
      view.add_listed(name, 0);
      name_bytes += std::string_view(name).size();
    }
    view.finish();
    EXPECT_LE(view.heap_bytes(), name_bytes + 100 * view.size()) << pattern;
    bool plain = pattern[0] == 'F';
    EXPECT_EQ(found(view, "f0000042.hc"), plain ? "F0000042.HC" : "(none)");
    EXPECT_EQ(found(view, "SOURCE~1.HC"), plain ? "(none)" : "source_file_0000000.hc");
    EXPECT_EQ(found(view, "SOURC~10.HC"), plain ? "(none)" : "source_file_0000009.hc");
  }
}

}  // namespace
}  // namespace mirdax::platform::host
