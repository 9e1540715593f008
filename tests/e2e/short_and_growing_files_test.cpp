// Files that read short before their end, and files that grow while they
// are read: only a read that returns no byte ends a file, so a file of /proc
// is searched whole and bytes appended to a file being read are read on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"
#include "support/short_reading_file.h"

namespace mirdax::e2e {
namespace {

namespace fs = std::filesystem;

// A word of the file that first stands past the bytes of its first read, so
// that a search cut at that read cannot find it.
std::optional<std::string> word_past(const std::string& bytes, size_t first_read) {
  for (size_t end = bytes.size(); end > first_read;) {
    size_t start = end;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(bytes[start - 1])) ||
                         bytes[start - 1] == '-' || bytes[start - 1] == '_')) {
      --start;
    }
    std::string word = bytes.substr(start, end - start);
    if (word.size() >= 6 && bytes.find(word) >= first_read) return word;
    end = start > 0 ? start - 1 : 0;
  }
  return std::nullopt;
}

// A source that is a file of /proc, through a link: the log and the screen
// are those of a search of a plain copy of its bytes.
TEST(ShortReads, AFileOfProcIsSearchedAsACopyOfItsBytes) {
  std::string why;
  const std::optional<test::ShortReadingFile> file = test::short_reading_file(why);
  if (!file) GTEST_SKIP() << why;
  const std::string& source = file->path;
  const std::string& bytes = file->bytes;
  const std::optional<std::string> text = word_past(bytes, file->first_read);
  if (!text) GTEST_SKIP() << source << " has no word only past its first read";

  ScratchDir linked;
  linked.write("progs.src", "cpu.hc\r\n");
  ASSERT_EQ(symlink(source.c_str(), linked.at("cpu.hc").c_str()), 0);
  ScratchDir copied;
  copied.write("progs.src", "cpu.hc\r\n");
  copied.write("cpu.hc", bytes);

  const std::string input = *text + "\r\nn\r\n";
  const RunResult from_proc = run_mirdax(linked.path(), input);
  const RunResult from_copy = run_mirdax(copied.path(), input);
  ASSERT_TRUE(ended_cleanly(from_proc));
  ASSERT_TRUE(ended_cleanly(from_copy));
  EXPECT_EQ(from_proc.out, from_copy.out);
  const std::optional<std::string> log = copied.read("mirdax.txt");
  ASSERT_TRUE(log.has_value());
  EXPECT_NE(log->find(match_line(*text, "cpu.hc", 1)), std::string::npos) << *log;
  EXPECT_EQ(linked.read("mirdax.txt"), log);
}

// True when process `pid` has `path` open for reading only, as the program
// opens a source (not as the test holds the pipe, which the child shares
// until it runs the program).
bool reads(int pid, const fs::path& path) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(proc + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info(proc + "/fdinfo/" + entry.path().filename().string());
    std::string field;
    std::string flags;
    while (info >> field >> flags && field != "flags:") {
    }
    if (field == "flags:" && (std::stoul(flags, nullptr, 8) & O_ACCMODE) == O_RDONLY) return true;
  }
  return false;
}

// The project list grows while the search is held by the entry before its
// last line, a named pipe: the line is read with the bytes appended to it.
TEST(GrowingFiles, BytesAppendedToTheListWhileItIsReadAreReadOn) {
  ScratchDir dir;
  dir.write("b.hc", "needle();\r\n");
  dir.write("progs.src", "wait.hc\r\nb");
  ASSERT_EQ(mkfifo(dir.at("wait.hc").c_str(), 0666), 0);
  // Held open by the test, the pipe has a writer: its reader waits.
  int writer = open(dir.at("wait.hc").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const fs::path pipe = fs::canonical(dir.at("wait.hc"));

  Disturbance disturbance;
  disturbance.meanwhile = [&](int pid) {
    if (!reads(pid, pipe)) return false;
    std::ofstream(dir.at("progs.src"), std::ios::binary | std::ios::app) << ".hc\r\n";
    close(writer);  // the pipe's end: the search goes on
    writer = -1;
    return true;
  };
  const RunResult run = run_mirdax_disturbed(dir.path(), "needle\r\nn\r\n", disturbance);
  if (writer >= 0) close(writer);
  ASSERT_TRUE(ended_cleanly(run));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("needle", {match_line("needle", "b.hc", 1)}));
}

}  // namespace
}  // namespace mirdax::e2e
