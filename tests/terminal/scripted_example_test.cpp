// The README's scripted example, typed at a shell prompt in a real terminal:
// the dialogue goes to session.txt and the terminal stays as it was, its
// screen and its settings alike, since the example runs mirdax in a session
// of its own, without the terminal as its screen.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

namespace fs = std::filesystem;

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

// Sets the shell's prompt to `kPrompt` and puts mirdax's folder first on
// PATH, through the start-up file that $ENV names, since a shell run by root
// may replace a PS1 from its environment with its own; the file's path.
std::string shell_start_up(const ScratchDir& dir) {
  const std::string program_dir = fs::path(MIRDAX_BINARY).parent_path().string();
  dir.write(".shrc", "PS1='" + std::string(kPrompt) + "'\nPATH='" + program_dir + "':$PATH\n");
  return dir.at(".shrc");
}

// The prompt as tmux shows it: its trailing blank is not kept.
std::string bare_prompt() {
  return std::string(kPrompt.substr(0, kPrompt.size() - 1));
}

using ScriptedExample = DemoTerminalTest;

TEST_F(ScriptedExample, LeavesTheTerminalAsItWasAndTheDialogueInTheFile) {
  const std::optional<std::string> example = readme_example();
  ASSERT_TRUE(example.has_value()) << "README.md has no command line after " << kExampleMarker;
  ASSERT_NE(example->find("session.txt"), std::string::npos) << *example;

  TmuxSession& pane = session_;
  ASSERT_TRUE(pane.start_shell(dir_, shell_start_up(dir_))) << "tmux did not start a shell";
  ASSERT_TRUE(pane.wait_for_row(0, bare_prompt())) << shown(pane.screen());

  const std::string before = "stty -a > .before";
  const std::string after = "stty -a > .after";
  // Each line typed once the shell has come back with its prompt, on the
  // row after the one before: nothing cleared the screen or wrote to it.
  int prompt_row = 0;
  for (const std::string& line : {before, *example, after}) {
    pane.type(line);
    pane.press("Enter");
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
