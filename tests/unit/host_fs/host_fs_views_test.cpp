// How long a directory's DOS view holds: within one search (while any file
// is open) it stays as first listed, is listed again only when a lookup
// misses, and takes in the files the program creates; between searches
// every directory is listed afresh. A newcomer whose name sorts first
// renumbers the aliases of its stem, which shows which listing a name was
// looked up in.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/unit/host_fs/host_fs_disk_fixture.h"

namespace mirdax::platform::host {
namespace {

class HostFsViewsTest : public HostFsDiskTest {
 protected:
  // The contents of the file a DOS name leads to, opened and closed again.
  std::string read_whole(const std::string& name) {
    uint16_t handle = open_ok(name, Access::Read);
    std::string seen = read_some(handle, 100);
    EXPECT_TRUE(fs_.close(handle).ok());
    return seen;
  }
};

TEST_F(HostFsViewsTest, WithinASearchAViewStaysUntilALookupMisses) {
  put("abcdefghi.hc", "ghi");
  put("held.txt", "");
  uint16_t held = open_ok("HELD.TXT", Access::Read);
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "ghi");

  put("abcdefaaa.hc", "aaa");  // a fresh listing would make it ~1
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "ghi");
  // ~2 is in no kept view: the directory is listed again and numbered anew.
  EXPECT_EQ(read_whole("ABCDEF~2.HC"), "ghi");
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "aaa");

  put("abcdef000.hc", "000");
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "aaa");
  EXPECT_TRUE(fs_.close(held).ok());
  // No file open: the next search lists the directory afresh.
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "000");
  EXPECT_EQ(read_whole("ABCDEF~3.HC"), "ghi");
}

TEST_F(HostFsViewsTest, FilesTheProgramCreatesJoinTheViewWithoutAListing) {
  put("abcdefghi.hc", "ghi");
  uint16_t held = open_ok("ABCDEF~1.HC", Access::Read);
  DosResult made = fs_.create(dos("NEWFILE.TXT"));
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(fs_.write(static_cast<uint16_t>(made.value), bytes_of("new")).value, 3u);
  EXPECT_TRUE(fs_.close(static_cast<uint16_t>(made.value)).ok());

  put("abcdefaaa.hc", "aaa");
  // The created file is found in the kept view, so ~1 still means ghi.
  EXPECT_EQ(read_whole("newfile.txt"), "new");
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "ghi");
  EXPECT_TRUE(fs_.close(held).ok());
  EXPECT_EQ(read_whole("ABCDEF~1.HC"), "aaa");
}

TEST_F(HostFsViewsTest, CurrentDirectoryKeepsItsDosFormWithinASearch) {
  ASSERT_EQ(mkdir(host("abc_long_name").c_str(), 0777), 0);
  put("held.txt", "");
  CwdGuard guard;
  ASSERT_EQ(chdir(host("abc_long_name").c_str()), 0);
  uint16_t held = open_ok("HELD.TXT", Access::Read);
  std::string directory;
  ASSERT_TRUE(fs_.current_directory(2, directory).ok());
  EXPECT_EQ("C:\\" + directory + "\\", prefix_ + "ABC_LO~1\\");

  ASSERT_EQ(mkdir(host("abc_lo_aaa").c_str(), 0777), 0);  // takes ~1 in a fresh listing
  ASSERT_TRUE(fs_.current_directory(2, directory).ok());
  EXPECT_EQ("C:\\" + directory + "\\", prefix_ + "ABC_LO~1\\");
  EXPECT_TRUE(fs_.close(held).ok());
  ASSERT_TRUE(fs_.current_directory(2, directory).ok());
  EXPECT_EQ("C:\\" + directory + "\\", prefix_ + "ABC_LO~2\\");
}

TEST_F(HostFsViewsTest, ADirectoryGoneSinceItsListingIsAMissingPath) {
  ASSERT_EQ(mkdir(host("sub").c_str(), 0777), 0);
  put("sub/x.txt", "x");
  put("held.txt", "");
  uint16_t held = open_ok("HELD.TXT", Access::Read);
  EXPECT_EQ(read_whole("SUB\\X.TXT"), "x");
  std::filesystem::remove_all(host("sub"));
  EXPECT_EQ(fs_.open(dos("SUB\\X.TXT"), Access::Read).error, dos_error::path_not_found);
  EXPECT_EQ(fs_.extended_error(), dos_error::path_not_found);
  EXPECT_EQ(fs_.create(dos("SUB\\Y.TXT")).error, dos_error::path_not_found);
  EXPECT_TRUE(fs_.close(held).ok());
  EXPECT_EQ(fs_.open(dos("SUB\\X.TXT"), Access::Read).error, dos_error::path_not_found);
}

}  // namespace
}  // namespace mirdax::platform::host
