// A host file system on a fresh directory under /tmp, named from the DOS
// side through the directory's DOS form, with helpers to make and read host
// files behind its back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/fs/host_file_system.h"

namespace mirdax::platform::host {

class FakeConsole : public ConsoleDevice {
 public:
  std::deque<int> keys;
  std::string shown;
  int read_byte() override {
    // Minus one stands for no more keys, so a test that queues 'h' and 'i' can ask for more bytes
    // than remain and get a short read instead of waiting.
    if (keys.empty()) return -1;
    int key = keys.front();
    keys.pop_front();
    return key;
  }
  void write_byte(uint8_t byte) override { shown.push_back(static_cast<char>(byte)); }
};

// The span borrows the text and copies nothing, so the text must outlive its use; a temporary
// string lasts until the end of the full call it is passed in.
inline std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The working directory, put back when the guard ends.
class CwdGuard {
 public:
  CwdGuard() {
    char cwd[PATH_MAX];
    saved_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  }
  ~CwdGuard() { (void)chdir(saved_.c_str()); }

 private:
  std::string saved_;
};

// Each test gets its own directory and its own file system. Host-side helpers take names relative
// to root_, DOS-side ones names relative to prefix_, and both reach the same files.
class HostFsDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/mdxXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The DOS form of root_ is learnt by entering it and asking for the current directory. The
    // guard leaves it again when SetUp returns, also when an assertion returns early.
    CwdGuard guard;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    std::string directory;
    // Drives count from zero at A, so 2 is C. The directory comes back without drive or outer
    // backslashes, which the next line adds.
    ASSERT_TRUE(fs_.current_directory(2, directory).ok());
    prefix_ = "C:\\" + directory + "\\";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string host(const std::string& name) const { return root_ + "/" + name; }
  std::string dos(const std::string& name) const { return prefix_ + name; }
  void put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are in
    // the file before the next call looks.
    std::ofstream(host(name), std::ios::binary) << bytes;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool exists(const std::string& name) const { return access(host(name).c_str(), F_OK) == 0; }

  uint16_t open_ok(const std::string& name, Access access) {
    DosResult opened = fs_.open(dos(name), access);
    EXPECT_TRUE(opened.ok()) << name << " error " << opened.error;
    return static_cast<uint16_t>(opened.value);
  }
  std::string read_some(uint16_t handle, size_t count) {
    std::vector<uint8_t> buffer(count);
    DosResult got = fs_.read(handle, buffer);
    EXPECT_TRUE(got.ok());
    // Cut to the count actually read, so a short read shows as a shorter string and the end of the
    // file as an empty one.
    return std::string(buffer.begin(), buffer.begin() + got.value);
  }

  FakeConsole con_;
  // Built from con_, so con_ has to stay declared above it: members are constructed in this order
  // and destroyed in reverse.
  HostFileSystem fs_{con_};
  std::string root_;
  std::string prefix_;  // "C:\TMP\MDX...~n\"
};

}  // namespace mirdax::platform::host
