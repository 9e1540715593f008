// The host terminal inside a real terminal (a tmux pane): the screen as the
// terminal shows it, every cell including the bottom-right one, and the
// keys tmux sends for the named keys. Skipped when tmux is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/term/host_terminal.h"

namespace mirdax::platform::host {
namespace {

using namespace std::chrono_literals;

// Runs HostTerminal in a forked child on the tty of a detached tmux pane, while the parent presses
// keys through tmux and reads the pane back as text. scene is all the child does; TmuxPane starts
// the tmux server, learns the tty's name and cleans up. The pane carries the results from child to
// parent, and the count that starts its top row tells which key read is being shown. The size here
// serves the pane, the check in scene and the expected rows alike.
constexpr int columns = 40;
constexpr int rows = 10;

// Returns what the command wrote to standard output. The exit status is dropped, and a pipe that
// cannot be opened gives an empty string.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string hex(uint8_t value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 15]};
}

// The program in the pane: a full screen, then each key read shown on the
// top row as "count char:scan", until q.
[[noreturn]] void scene(const std::string& pane_tty) {
  int fd = open(pane_tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The exit codes 2 and 3 tell a tty that would not open from a wrong screen size. _exit keeps
  // the forked child from running the test program's exit handlers or flushing its copied output
  // buffers.
  if (fd < 0) _exit(2);
  {
    // The enclosing block makes the destructor run while fd is still open; _exit would not run it.
    HostTerminal terminal(fd, "tmux-256color", true);
    if (terminal.video_mode().columns != columns || terminal.video_mode().rows != rows) _exit(3);
    for (int r = 1; r < rows; ++r) {
      // Each row gets its own letter, 'b' for row 1 up to 'j' for row 9, so a screen that scrolled
      // by a line shows the wrong letters.
      std::vector<uint8_t> row(columns, static_cast<uint8_t>('a' + r));
      terminal.write_run(r, 0, row, 7);
    }
    terminal.write_run(2, 0, std::vector<uint8_t>{0xC9, 0xCD, 1, 0xBB}, 7);
    terminal.write_cell(rows - 1, columns - 1, 'Z', 7);
    terminal.set_cursor_shape(CursorShape::Hidden);
    for (int count = 1;; ++count) {
      Key key = terminal.read_key(true);
      std::string text =
          std::to_string(count) + " " + hex(key.char_code) + ":" + hex(key.scan_code) + "     ";
      terminal.write_run(0, 0, std::vector<uint8_t>(text.begin(), text.end()), 7);
      if (key.char_code == 'q') break;
    }
    terminal.set_cursor(3, 7);
    terminal.set_cursor_shape(CursorShape::Underline);
  }
  close(fd);
  _exit(0);
}

class TmuxPane : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    // The process id in the socket name keeps this server apart from the user's own and from other
    // test runs, and /dev/null keeps the user's configuration out.
    tmux_ = "tmux -L mirdax-host-term-" + std::to_string(getpid()) + " -f /dev/null ";
    // The sleep holds the pane open without reading from it, so the keys are left for the child.
    std::string start = "setsid -w " + tmux_ + "new-session -d -x " + std::to_string(columns) +
                        " -y " + std::to_string(rows) + " 'sleep 600'";
    ASSERT_EQ(std::system(start.c_str()), 0);
    started_ = true;
    pane_tty_ = run(tmux_ + "display -p '#{pane_tty}'");
    while (!pane_tty_.empty() && pane_tty_.back() == '\n') pane_tty_.pop_back();
    ASSERT_FALSE(pane_tty_.empty());
  }
  void TearDown() override {
    // Still set when the test stopped early. The test resets it after its own waitpid, so that a
    // process id already given back is not signalled.
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (started_) std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  }

  std::vector<std::string> screen() { return lines_of(run(tmux_ + "capture-pane -p")); }
  std::string top_row() {
    auto lines = screen();
    return lines.empty() ? std::string() : lines[0];
  }
  // Waits (generously) until the top row begins with `text`.
  bool top_row_becomes(const std::string& text) {
    // 500 tries with 20 ms pauses come to at least 10 seconds before giving up.
    for (int tries = 0; tries < 500; ++tries) {
      if (top_row().rfind(text, 0) == 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string tmux_;
  std::string pane_tty_;
  bool started_ = false;
  pid_t child_ = -1;
};

TEST_F(TmuxPane, ScreenKeysAndTheEnd) {
  child_ = fork();
  ASSERT_GE(child_, 0);
  // scene never returns, so the child cannot run on into the checks below.
  if (child_ == 0) scene(pane_tty_);

  // The first key read draws the screen; send one and look.
  ASSERT_EQ(std::system((tmux_ + "send-keys a").c_str()), 0);
  ASSERT_TRUE(top_row_becomes("1 61:1E")) << top_row();
  auto lines = screen();
  ASSERT_GE(lines.size(), static_cast<size_t>(rows));
  EXPECT_EQ(lines[1], std::string(columns, 'b'));  // nothing scrolled away
  // The four code page bytes come back as UTF-8 of three bytes each, twelve bytes in four cells,
  // hence columns - 4.
  EXPECT_EQ(lines[2],
            "\xe2\x95\x94\xe2\x95\x90\xe2\x98\xba\xe2\x95\x97" + std::string(columns - 4, 'c'));
  EXPECT_EQ(lines[rows - 1], std::string(columns - 1, 'j') + "Z");

  struct Press {
    const char* keys;
    const char* shown;
  };
  const Press presses[] = {
      {"Up", "E0:48"},      {"Home", "E0:47"}, {"End", "E0:4F"},    {"PPage", "E0:49"},
      {"NPage", "E0:51"},   {"IC", "E0:52"},   {"DC", "E0:53"},     {"C-Left", "E0:73"},
      {"C-Right", "E0:74"}, {"F1", "00:3B"},   {"F10", "00:44"},    {"F12", "00:86"},
      {"Escape", "1B:01"},  {"C-c", "03:2E"},  {"BSpace", "08:0E"}, {"Enter", "0D:1C"},
      {"Tab", "09:0F"},     {"BTab", "00:0F"}, {"M-x", "00:2D"},
  };
  // The 'a' above was read number 1, so Up is awaited as "2 E0:48". The rising count also keeps an
  // earlier key's text from matching.
  int count = 1;
  for (const Press& p : presses) {
    ++count;
    ASSERT_EQ(std::system((tmux_ + "send-keys " + p.keys).c_str()), 0);
    EXPECT_TRUE(top_row_becomes(std::to_string(count) + " " + p.shown))
        << p.keys << ": " << top_row();
  }
  ++count;
  // A signal from outside arrives as Ctrl-Break, 00:00, unlike the typed C-c above, which is the
  // key 03:2E.
  kill(child_, SIGINT);
  EXPECT_TRUE(top_row_becomes(std::to_string(count) + " 00:00")) << top_row();

  ASSERT_EQ(std::system((tmux_ + "send-keys q").c_str()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child_, &status, 0), child_);
  child_ = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The terminal keeps the last screen, with the cursor visible where the
  // program left it.
  lines = screen();
  EXPECT_EQ(lines[1], std::string(columns, 'b'));
  // tmux names x before y, so set_cursor(3, 7), row then column, reads back as 7,3; the final 1 is
  // the visible cursor.
  EXPECT_EQ(run(tmux_ + "display -p '#{cursor_x},#{cursor_y},#{cursor_flag}'"), "7,3,1\n");
}

}  // namespace
}  // namespace mirdax::platform::host
