// How long a directory's DOS view holds: within one search (while any file
// is open) it stays as first listed, is listed again only when a lookup
// misses, and takes in the files the program creates; between searches
// every directory is listed afresh. A newcomer whose name sorts first
// renumbers the aliases of its stem, which shows which listing a name was
// looked up in.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// A directory whose descriptor is no longer kept, and that is still the one
// listed, keeps its view when a name is opened in it again: its descriptor
// is opened anew, not the directory listed again.
TEST_F(HostFsViewsTest, ADirectoryWithoutAKeptDescriptorKeepsItsView) {
  for (const char* directory : {"sub", "o1", "o2", "o3", "o4", "o5"}) {
    ASSERT_EQ(mkdir(host(directory).c_str(), 0777), 0);
    put(std::string(directory) + "/x.txt", directory);
  }
  put("sub/abcdefghi.hc", "ghi");
  put("held.txt", "");
  uint16_t held = open_ok("HELD.TXT", Access::Read);
  EXPECT_EQ(read_whole("SUB\\ABCDEF~1.HC"), "ghi");
  // Names opened in other directories since take the place of its descriptor.
  for (const char* other : {"O1", "O2", "O3", "O4", "O5"}) {
    EXPECT_EQ(read_whole(std::string(other) + "\\X.TXT"), lower_case(other));
  }
  put("sub/abcdefaaa.hc", "aaa");  // a fresh listing would make it ~1
  EXPECT_EQ(read_whole("SUB\\ABCDEF~1.HC"), "ghi");
  EXPECT_TRUE(fs_.close(held).ok());
}

// A directory whose descriptor is no longer kept and that another directory
// has replaced since its listing is listed again when a name is opened in it:
// the old listing's aliases would name the new directory's entries wrongly.
TEST_F(HostFsViewsTest, ADirectoryReplacedSinceItsListingIsListedAgain) {
  for (const char* directory : {"sub", "o1", "o2", "o3", "o4", "o5"}) {
    ASSERT_EQ(mkdir(host(directory).c_str(), 0777), 0);
    put(std::string(directory) + "/x.txt", directory);
  }
  put("sub/abcdefghi.hc", "old ghi");
  put("held.txt", "");
  uint16_t held = open_ok("HELD.TXT", Access::Read);
  EXPECT_EQ(read_whole("SUB\\ABCDEF~1.HC"), "old ghi");
  // Names opened in other directories since take the place of its descriptor.
  for (const char* other : {"O1", "O2", "O3", "O4", "O5"}) {
    EXPECT_EQ(read_whole(std::string(other) + "\\X.TXT"), lower_case(other));
  }
  ASSERT_EQ(rename(host("sub").c_str(), host("old_sub").c_str()), 0);
  ASSERT_EQ(mkdir(host("sub").c_str(), 0777), 0);
  put("sub/abcdefghi.hc", "new ghi");
  put("sub/abcdefaaa.hc", "new aaa");  // first in a fresh listing: ~1
  EXPECT_EQ(read_whole("SUB\\ABCDEF~1.HC"), "new aaa");
  EXPECT_EQ(read_whole("SUB\\ABCDEF~2.HC"), "new ghi");
  EXPECT_TRUE(fs_.close(held).ok());
}

// The limit on descriptors that leaves exactly `room` numbers free below
// it, whichever numbers this process holds now.
rlim_t limit_leaving_room(int room) {
  int limit = 0;
  for (int free = 0;; ++limit) {
    bool taken = fcntl(limit, F_GETFD) != -1;
    if (!taken && free++ == room) return static_cast<rlim_t>(limit);
  }
}

// Under a limit that leaves room for only a few more descriptors, each of
// them can hold a DOS file in a directory of its own: the descriptors kept
// for the directories give way. Only when the files themselves take them all
// does an open fail, as too many open files.
TEST_F(HostFsViewsTest, KeptDirectoryDescriptorsGiveWayToFiles) {
  constexpr int room = 6;
  for (int n = 0; n <= room; ++n) {
    ASSERT_EQ(mkdir(host("d" + std::to_string(n)).c_str(), 0777), 0);
    put("d" + std::to_string(n) + "/x.txt", std::to_string(n));
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const rlimit tight{limit_leaving_room(room), saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<uint16_t> handles;
  for (int n = 0; n < room; ++n) {
    DosResult opened = fs_.open(dos("D" + std::to_string(n) + "\\X.TXT"), Access::Read);
    EXPECT_TRUE(opened.ok()) << "file " << n << ": error " << opened.error;
    if (opened.ok()) handles.push_back(static_cast<uint16_t>(opened.value));
  }
  const std::string last = "D" + std::to_string(room) + "\\X.TXT";
  EXPECT_EQ(fs_.open(dos(last), Access::Read).error, dos_error::too_many_open_files);
  ASSERT_FALSE(handles.empty());
  EXPECT_TRUE(fs_.close(handles.back()).ok());
  handles.pop_back();
  DosResult reopened = fs_.open(dos(last), Access::Read);
  EXPECT_TRUE(reopened.ok()) << "error " << reopened.error;
  if (reopened.ok()) handles.push_back(static_cast<uint16_t>(reopened.value));
  for (uint16_t handle : handles) EXPECT_TRUE(fs_.close(handle).ok());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

}  // namespace
}  // namespace mirdax::platform::host
