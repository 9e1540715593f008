// The README's scripted example, typed at a shell prompt in a real terminal:
// the dialogue goes to session.txt and the terminal stays as it was, its
// screen and its settings alike, since the example runs mirdax in a session
// of its own, without the terminal as its screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tmux_session.h"

extern char** environ;

namespace mirdax::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kPrompt = "mdx$ ";
constexpr std::string_view kExampleMarker = "<!-- scripted example -->";

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The command line of the README's scripted example: the first line of the
// code block after its marker.
std::optional<std::string> readme_example() {
  const std::optional<std::string> readme =
      file_text(std::string(MIRDAX_SOURCE_DIR) + "/README.md");
  if (!readme) return std::nullopt;
  std::istringstream lines(*readme);
  std::string line;
  while (std::getline(lines, line) && line != kExampleMarker) {
  }
  if (!std::getline(lines, line) || !line.starts_with("```")) return std::nullopt;
  if (!std::getline(lines, line) || line.starts_with("```")) return std::nullopt;
  return line;
}

// Runs a tool in a session of its own, standard input and error on
// /dev/null; its standard output, or nothing when it did not exit with 0.
std::optional<std::string> run_tool(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"setsid", "--wait"});
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  int status = -1;
  if (spawned == 0) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = read(out[0], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(out[0]);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// A pane of a private tmux server running an interactive shell with the
// prompt `kPrompt`, in a directory, with mirdax's folder first on PATH. Both
// are set by the start-up file that $ENV names, since a shell run by root
// may replace a PS1 from its environment with its own.
class ShellPane {
 public:
  explicit ShellPane(const ScratchDir& dir)
      : server_("mdxsh" + std::to_string(getpid()) + "_" +
                fs::path(dir.path()).filename().string().substr(3)) {
    const std::string program_dir = fs::path(MIRDAX_BINARY).parent_path().string();
    dir.write(".shrc", "PS1='" + std::string(kPrompt) + "'\nPATH='" + program_dir + "':$PATH\n");
    started_ = run_tool({"env",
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
                         "sh",
                         "-c",
                         dir.path(),
                         "-x",
                         std::to_string(kColumns),
                         "-y",
                         std::to_string(kRows),
                         "-e",
                         "ENV=" + dir.at(".shrc"),
                         "sh -i"})
                   .has_value();
  }
  ~ShellPane() {
    if (!started_) return;
    tmux({"kill-server"});
    if (!socket_path_.empty()) unlink(socket_path_.c_str());
  }
  ShellPane(const ShellPane&) = delete;
  ShellPane& operator=(const ShellPane&) = delete;

  bool started() {
    if (started_ && socket_path_.empty()) {
      socket_path_ = tmux({"display-message", "-p", "-t", "sh", "#{socket_path}"}).value_or("");
      while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
    }
    return started_;
  }

  // Types a command line and Enter, as a user would at the prompt.
  void enter(const std::string& line) {
    tmux({"send-keys", "-t", "sh", "-l", line});
    tmux({"send-keys", "-t", "sh", "Enter"});
  }

  Screen screen() {
    Screen rows;
    std::istringstream lines(tmux({"capture-pane", "-p", "-t", "sh"}).value_or(""));
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    if (rows.size() < static_cast<size_t>(kRows)) rows.resize(kRows);
    return rows;
  }

  std::string format(std::string_view pattern) {
    std::string text =
        tmux({"display-message", "-p", "-t", "sh", std::string(pattern)}).value_or("");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Polls the screen until `row` shows `text`, for at most 10 s.
  bool wait_for_row(int row, std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (screen()[static_cast<size_t>(row)] != text) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

 private:
  std::optional<std::string> tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv{"tmux", "-L", server_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv);
  }

  std::string server_;
  std::string socket_path_;  // removed at the end: kill-server leaves it
  bool started_ = false;
};

// The prompt as tmux shows it: its trailing blank is not kept.
std::string bare_prompt() {
  return std::string(kPrompt.substr(0, kPrompt.size() - 1));
}

using ScriptedExample = DemoTerminalTest;

TEST_F(ScriptedExample, LeavesTheTerminalAsItWasAndTheDialogueInTheFile) {
  const std::optional<std::string> example = readme_example();
  ASSERT_TRUE(example.has_value()) << "README.md has no command line after " << kExampleMarker;
  ASSERT_NE(example->find("session.txt"), std::string::npos) << *example;

  ShellPane pane(dir_);
  ASSERT_TRUE(pane.started()) << "tmux did not start a shell";
  ASSERT_TRUE(pane.wait_for_row(0, bare_prompt())) << shown(pane.screen());

  const std::string before = "stty -a > .before";
  const std::string after = "stty -a > .after";
  // Each line typed once the shell has come back with its prompt, on the
  // row after the one before: nothing cleared the screen or wrote to it.
  int prompt_row = 0;
  for (const std::string& line : {before, *example, after}) {
    pane.enter(line);
    ASSERT_TRUE(pane.wait_for_row(++prompt_row, bare_prompt())) << shown(pane.screen());
  }
  const Screen screen = pane.screen();
  EXPECT_EQ(screen[0], std::string(kPrompt) + before) << shown(screen);
  EXPECT_EQ(screen[1], std::string(kPrompt) + *example) << shown(screen);
  EXPECT_EQ(screen[2], std::string(kPrompt) + after) << shown(screen);
  for (int row = 4; row < kRows; ++row) EXPECT_EQ(screen[row], "") << shown(screen);
  EXPECT_EQ(pane.format("#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on}"),
            std::to_string(kPrompt.size()) + " 3 1 0");

  // The terminal's settings, as the shell hands the terminal to a program,
  // are the same after the example as before it.
  const std::optional<std::string> settings_before = dir_.read(".before");
  ASSERT_TRUE(settings_before.has_value());
  EXPECT_TRUE(is_sane(*settings_before));
  EXPECT_EQ(dir_.read(".after"), settings_before);

  // The dialogue, byte for byte as DOS writes it to standard output.
  std::string expected = "Search for:printf\r\n";
  for (const char* hit : {"main.hc(7)", "report.hc(7)", "report.hc(9)", "parser~1.hc(12)"}) {
    expected += "Found \"printf\" in: " + std::string(hit) + "\r\n";
  }
  expected += std::string(kRepeatPrompt) + "n\r\n";
  EXPECT_EQ(dir_.read("session.txt"), expected);
  EXPECT_TRUE(dir_.exists("mirdax.txt"));
}

}  // namespace
}  // namespace mirdax::terminal
