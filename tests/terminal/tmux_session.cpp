/*
 * Drives the program inside a private tmux server and reads back what a person at that terminal
 * would see. A launch fixes the scratch directory and server name that every later call relies on;
 * keys then go in through tmux, and screen captures, cursor and formats come out of it. Process
 * id, exit status and terminal settings travel instead through small control files that the pane's
 * shell script writes into the scratch directory. Since nothing announces progress, waiting means
 * polling until a condition holds or a shared time limit passes. The fixtures at the end combine
 * these steps into whole dialogue moves.
 */
#include "terminal/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace mirdax::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
constexpr auto kPollStep = 20ms;
constexpr const char* kSessionName = "mdx";

// A failed pipe, a failed spawn and a death by signal all leave -1, so comparing with 0 is the
// whole success test.
struct ToolResult {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;
};

// Runs a tool directly (no shell, so no quoting), standard input and error
// on /dev/null, standard output captured.
ToolResult run_tool(const std::vector<std::string>& argv) {
  ToolResult result;
  int out[2];
  // Close-on-exec leaves the tool only its copy at descriptor 1. A stray write end in a process
  // that outlives the tool would hold off the end of file the read loop waits for.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to go before reading, or read would never report the end.
  close(out[1]);
  if (spawned == 0) {
    char chunk[4096];
    for (;;) {
      // Output is drained before waitpid: a tool that fills the pipe blocks until someone reads,
      // and would never exit.
      const ssize_t n = read(out[0], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.out.append(chunk, static_cast<size_t>(n));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  close(out[0]);
  return result;
}

// Nullopt means the file cannot be opened, which the waits below take as "not written yet"; an
// empty file gives an empty string.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string without_line_end(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

template <typename Ready>
bool poll_until(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // The condition is tested before the deadline, so it runs at least once and once more after
    // the last sleep.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

// The state letter of /proc/<pid>/stat (R running, S sleeping, ...).
char process_state(pid_t pid) {
  const std::optional<std::string> stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return '?';
  // The name in parentheses may itself hold blanks or parentheses, so the last one counts: in "12
  // (a) b) S 1" the state is S, two places after it.
  const size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat->size()) return '?';
  return (*stat)[name_end + 2];
}

}  // namespace

TmuxSession::TmuxSession() = default;

TmuxSession::~TmuxSession() {
  if (!started_) return;
  // A program still running when the test ends is ended here, by its own
  // id, and the pane's shell is let finish its notes first, so that it
  // writes nothing into the directory once the directory is gone.
  if (!read_file(control_file(".exit"))) {
    if (const auto pid = read_file(control_file(".pid"))) {
      const pid_t id = static_cast<pid_t>(std::atol(pid->c_str()));
      // An unreadable id becomes 0, and kill with 0 or a negative number would signal whole
      // process groups, hence the check.
      if (id > 0 && kill(id, SIGKILL) == 0) {
        poll_until([&] { return read_file(control_file(".exit")).has_value(); });
      }
    }
  }
  tmux({"kill-server"});
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
}

std::string TmuxSession::control_file(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

std::string TmuxSession::tmux(std::vector<std::string> args) const {
  std::vector<std::string> argv{"tmux", "-L", server_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_tool(argv).out;
}

// Must come before any tmux call or control file path, as both use what is set here. With process
// id 42 and a folder named abcXYZ the server is mdx42_XYZ.
void TmuxSession::name_server(const ScratchDir& dir) {
  dir_ = dir.path();
  // The directory's random suffix keeps servers apart, also across runs.
  server_ = "mdx" + std::to_string(getpid()) + "_" + fs::path(dir_).filename().string().substr(3);
}

bool TmuxSession::launch(const std::vector<std::string>& options, const std::string& command) {
  // setsid detaches tmux from the test's own terminal, and -w hands back its exit status. TMUX is
  // unset because tmux refuses to nest sessions.
  std::vector<std::string> argv{"setsid",
                                "-w",
                                "env",
                                "-u",
                                "TMUX",
                                "LANG=C.UTF-8",
                                "LC_ALL=C.UTF-8",
                                "tmux",
                                "-u",
                                "-L",
                                server_,
                                "-f",
                                "/dev/null",
                                "new-session",
                                "-d",
                                "-s",
                                kSessionName,
                                "-x",
                                std::to_string(kColumns),
                                "-y",
                                std::to_string(kRows)};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(command);
  started_ = run_tool(argv).status == 0;
  // Asked now because the destructor needs the path after the server is gone.
  if (started_) socket_path_ = format("#{socket_path}");
  return started_;
}

bool TmuxSession::start(const ScratchDir& dir, bool held) {
  name_server(dir);

  // The pane's shell: mirdax runs as the process that wrote .pid; after it
  // ends, the terminal settings and the exit status are kept, and the pane
  // stays as mirdax left it.
  std::ostringstream script;
  // The inner sh writes its own id and then execs, so .pid names mirdax itself. Renaming finished
  // files into place keeps a poller from reading a half-written one. .exit comes last, so once it
  // exists both settings files are complete. The final sleep keeps the pane open for captures.
  script << "cd '" << dir_ << "' || exit 126\n"
         << "LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
         << "export LANG LC_ALL\n"
         << (held ? "while [ ! -e .go ]; do sleep 0.02; done\n" : "")
         << "stty -g > .stty-before 2>&1\n"
         << "sh -c 'echo $$ > .pid.tmp && mv .pid.tmp .pid && exec \"$0\"' '" << MIRDAX_BINARY
         << "'\n"
         << "status=$?\n"
         << "stty -a > .stty 2>&1\n"
         << "stty -g > .stty-after 2>&1\n"
         << "echo $status > .exit.tmp && mv .exit.tmp .exit\n"
         << "exec sleep 100000\n";
  dir.write(".session.sh", script.str());
  return launch({}, "sh " + control_file(".session.sh"));
}

// No .pid or .exit is written on this path, so program_pid and wait_for_exit would only time out.
bool TmuxSession::start_shell(const ScratchDir& dir, const std::string& start_up_file) {
  name_server(dir);
  return launch({"-c", dir_, "-e", "ENV=" + start_up_file}, "sh -i");
}

void TmuxSession::release() {
  std::ofstream(control_file(".go")).put('g');
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y",
        std::to_string(rows)});
}

void TmuxSession::record_output(const std::string& path) {
  tmux({"pipe-pane", "-O", "-t", kSessionName, "cat >> '" + path + "'"});
}

// With -l the text is sent literally: "Enter" arrives as five letters, while press sends the key.
void TmuxSession::type(std::string_view text) {
  tmux({"send-keys", "-t", kSessionName, "-l", std::string(text)});
}

void TmuxSession::press(std::string_view key) {
  tmux({"send-keys", "-t", kSessionName, std::string(key)});
}

Screen TmuxSession::screen() {
  Screen rows;
  std::istringstream lines(tmux({"capture-pane", "-p", "-t", kSessionName}));
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Padding lets callers index any row below kRows even when the capture failed and came back
  // empty.
  if (rows.size() < static_cast<size_t>(kRows)) rows.resize(kRows);
  return rows;
}

std::string TmuxSession::format(std::string_view pattern) {
  return without_line_end(
      tmux({"display-message", "-p", "-t", kSessionName, std::string(pattern)}));
}

Cursor TmuxSession::cursor() {
  Cursor at;
  std::istringstream(format("#{cursor_x} #{cursor_y}")) >> at.x >> at.y;
  return at;
}

// Each probe gets a fresh capture; a cursor or format read inside the condition is a separate,
// slightly later query.
bool TmuxSession::wait_for(const std::function<bool(const Screen&)>& ready) {
  return poll_until([&] { return ready(screen()); });
}

// The whole row must match, so a bare prompt no longer matches once a reply follows it.
bool TmuxSession::wait_for_row(int row, std::string_view text) {
  return wait_for([&](const Screen& rows) { return rows[static_cast<size_t>(row)] == text; });
}

pid_t TmuxSession::program_pid() {
  std::optional<std::string> pid;
  poll_until([&] { return (pid = read_file(control_file(".pid"))).has_value(); });
  return pid ? static_cast<pid_t>(std::atol(pid->c_str())) : -1;
}

bool TmuxSession::wait_until_blocked() {
  const pid_t pid = program_pid();
  char state = '?';
  // Stops early when the program is gone (no entry, or a zombie).
  poll_until([&] {
    // A stopped program (T) matches none of these, so it is polled until time runs out and the
    // result is false.
    state = pid > 0 ? process_state(pid) : '?';
    return state == 'S' || state == '?' || state == 'Z';
  });
  return state == 'S';
}

// The status is the shell's, so a death by signal shows as 128 plus its number, 137 for SIGKILL.
std::optional<int> TmuxSession::wait_for_exit() {
  std::optional<std::string> status;
  poll_until([&] { return (status = read_file(control_file(".exit"))).has_value(); });
  if (!status) return std::nullopt;
  return std::atoi(status->c_str());
}

std::string TmuxSession::settings_after_exit() {
  return read_file(control_file(".stty")).value_or("");
}

bool TmuxSession::settings_as_before() {
  const std::optional<std::string> before = read_file(control_file(".stty-before"));
  // Two empty files would compare equal, so an empty reading counts as failure.
  return before && !before->empty() && before == read_file(control_file(".stty-after"));
}

std::string shown(const Screen& screen) {
  std::string text = "\n";
  for (size_t row = 0; row < screen.size(); ++row) {
    text += (row < 10 ? " " : "") + std::to_string(row) + "|" + screen[row] + "\n";
  }
  return text;
}

::testing::AssertionResult is_sane(const std::string& stty_settings) {
  std::set<std::string> flags;
  std::istringstream words(stty_settings);
  // Whole words are compared, so "-echo", the switched-off form, does not count as "echo".
  for (std::string word; words >> word;) flags.insert(word);
  for (const char* flag : {"echo", "icanon", "isig", "icrnl", "opost", "onlcr"}) {
    if (!flags.count(flag)) {
      return ::testing::AssertionFailure() << flag << " is off:\n" << stty_settings;
    }
  }
  return ::testing::AssertionSuccess();
}

void TerminalTest::SetUp() {
  if (run_tool({"sh", "-c", "command -v tmux"}).status != 0) GTEST_SKIP() << "no tmux";
}

void DemoTerminalTest::SetUp() {
  TerminalTest::SetUp();
  // The skip only returns from the base SetUp, so it has to be checked again here.
  if (IsSkipped()) return;
  test_support::copy_demo(dir_);
}

// A failed ASSERT leaves only this function; callers need ASSERT_NO_FATAL_FAILURE to stop as well.
void TerminalTest::start_at_search_prompt() {
  ASSERT_TRUE(session_.start(dir_));
  ASSERT_TRUE(session_.wait_for_row(0, kSearchPrompt)) << shown(session_.screen());
}

// The question follows the result lines: four hits fill rows 1 to 4, so question_row is 5.
void TerminalTest::search(std::string_view text, int question_row) {
  session_.type(text);
  ASSERT_TRUE(session_.wait_for_row(0, std::string(kSearchPrompt) + std::string(text)))
      << shown(session_.screen());
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(question_row, kRepeatPrompt)) << shown(session_.screen());
}

void TerminalTest::answer_pause_and_expect_clean_exit() {
  // The pause must still be waiting: nothing ends the program but the key.
  ASSERT_TRUE(session_.wait_until_blocked())
      << "not waiting for the key" << shown(session_.screen());
  session_.press("k");
  EXPECT_EQ(session_.wait_for_exit(), 0) << shown(session_.screen());
  EXPECT_TRUE(is_sane(session_.settings_after_exit()));
}

}  // namespace mirdax::terminal
