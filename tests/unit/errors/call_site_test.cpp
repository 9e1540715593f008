// The address of a call site: the table of the tool's source files matches
// the tool's folder, the sources stay within the address's bounds, and each
// part of a site has a field of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runtime/errors/call_site.h"

namespace mirdax::runtime {
namespace {

namespace fs = std::filesystem;

TEST(CallSite, TheTableNamesEverySourceFileOfTheToolOnce) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(fs::path(MIRDAX_SOURCE_DIR) / "search")) {
    if (entry.path().extension() == ".cpp")
      on_disk.insert("search/" + entry.path().filename().string());
  }
  std::set<std::string> in_table(tool_source_files.begin(), tool_source_files.end());
  EXPECT_EQ(in_table.size(), tool_source_files.size()) << "a file stands twice in the table";
  EXPECT_EQ(in_table, on_disk);
}

TEST(CallSite, TheToolsSourcesFitTheAddress) {
  for (std::string_view name : tool_source_files) {
    std::ifstream in(fs::path(MIRDAX_SOURCE_DIR) / name);
    ASSERT_TRUE(in) << name;
    std::string line;
    uint32_t lines = 0;
    while (std::getline(in, line)) {
      ++lines;
      // A call's column is at most one past the line's last byte.
      EXPECT_LE(line.size() + 1, largest_column) << name << ":" << lines;
    }
    EXPECT_LE(lines, largest_line) << name;
  }
}

TEST(CallSite, EachPartOfTheSiteHasItsOwnField) {
  for (size_t i = 0; i < tool_source_files.size(); ++i) {
    const std::string path = "/any/where/" + std::string(tool_source_files[i]);
    EXPECT_EQ(tool_file_number(path), i + 1);
    for (uint32_t line : {1u, 52u, 4096u, largest_line}) {
      for (uint32_t column : {1u, 3u, 19u, largest_column}) {
        const CodeAddress address = address_at(path, line, column);
        EXPECT_EQ(address.segment, first_segment + ((i + 1) << 8) + column);
        EXPECT_EQ(address.offset, line);
      }
    }
  }
}

TEST(CallSite, OtherFilesHaveFileNumberZero) {
  EXPECT_EQ(tool_file_number("/src/runtime/startup/startup.cpp"), 0u);
  EXPECT_EQ(tool_file_number("/src/xsearch/scan_source.cpp"), 0u);
  EXPECT_EQ(tool_file_number(""), 0u);
  EXPECT_EQ(tool_file_number("search/scan_source.cpp"), 2u);
  EXPECT_EQ(address_at("", 7, 9), (CodeAddress{0x1009, 7}));
}

TEST(CallSite, PartsBeyondTheBoundsAreHeldAtTheirLargest) {
  const CodeAddress address = address_at("search/search_cycle.cpp", 70000, 300);
  EXPECT_EQ(address, (CodeAddress{0x13FF, 0xFFFF}));
}

TEST(CallSite, ARealSiteIsItsFileLineAndColumn) {
  const Site site = Site::current();
  const CodeAddress address = address_of(site);
  EXPECT_EQ(address.segment, first_segment + site.column());
  EXPECT_EQ(address.offset, site.line());
}

}  // namespace
}  // namespace mirdax::runtime
