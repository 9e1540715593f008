// The real mirdax binary in a real terminal: a pane of a private tmux server,
// 80 columns by 25 rows, that the tests type into and read the screen from.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace mirdax::terminal {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

inline constexpr std::string_view kSearchPrompt = "Search for:";
inline constexpr std::string_view kRepeatPrompt = "Search another string? (y,n)";
inline constexpr std::string_view kPause = "Hit any key to return to system";

using test_support::ScratchDir;

struct Cursor {
  int x = -1;  // 0-based column
  int y = -1;  // 0-based row
  bool operator==(const Cursor&) const = default;
};

using Screen = std::vector<std::string>;  // at least kRows rows, trailing blanks dropped

// One tmux server of its own, with one session whose pane runs mirdax and,
// once it has ended, records its exit status and the terminal settings.
class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts mirdax with `dir` as its working directory; false if tmux failed.
  // A held start keeps mirdax from starting until release(): the pane's
  // terminal is then in its normal mode, so what is typed meanwhile is
  // type-ahead taken in (and echoed) by that mode.
  bool start(const ScratchDir& dir, bool held = false);
  void release();
  // Starts an interactive shell in `dir` instead, set up by the start-up
  // file that $ENV names; false if tmux failed.
  bool start_shell(const ScratchDir& dir, const std::string& start_up_file);

  // Makes the pane's window `columns` by `rows` (and so sends SIGWINCH).
  void resize(int columns, int rows);
  // From now on appends every byte the pane's program writes to `path`.
  void record_output(const std::string& path);

  // Text typed as it is, byte for byte.
  void type(std::string_view text);
  // One named key in tmux's spelling: Enter, Left, Home, IC, DC, C-c, ...
  void press(std::string_view key);

  Screen screen();
  Cursor cursor();
  // A tmux format evaluated for the pane, such as #{alternate_on}.
  std::string format(std::string_view pattern);

  // Polls the screen until `ready` holds or 10 s pass; false on timeout.
  bool wait_for(const std::function<bool(const Screen&)>& ready);
  bool wait_for_row(int row, std::string_view text);

  // The process id of mirdax itself (its start-up shell hands it over).
  pid_t program_pid();
  // Waits until mirdax sleeps in a read, so a key sent now is read, not
  // lost in a type-ahead that is about to be emptied.
  bool wait_until_blocked();
  // Waits for mirdax to end; its exit status, or nothing on timeout.
  std::optional<int> wait_for_exit();
  // "stty -a" as run in the pane right after mirdax ended.
  std::string settings_after_exit();
  // Whether "stty -g" gave the same right before mirdax and right after.
  bool settings_as_before();

 private:
  void name_server(const ScratchDir& dir);
  // A new session of the server running `command`, with tmux's `options`.
  bool launch(const std::vector<std::string>& options, const std::string& command);
  std::string tmux(std::vector<std::string> args) const;
  std::string control_file(std::string_view name) const;

  std::string server_;
  std::string socket_path_;  // removed at the end: kill-server leaves it
  std::string dir_;
  bool started_ = false;
};

// The screen with row numbers, for failure messages.
std::string shown(const Screen& screen);

// The terminal is left as a shell expects it: echo, line editing, signals
// and output processing all on.
::testing::AssertionResult is_sane(const std::string& stty_settings);

// A test with a project directory and a session, skipped without tmux.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Starts mirdax and waits for its first prompt on the top row.
  void start_at_search_prompt();
  // Types the search text and Enter, and waits for the repeat question on
  // `question_row`.
  void search(std::string_view text, int question_row);
  // The closing pause takes one key: waits until mirdax reads, sends it and
  // expects an exit status of 0 and a sane terminal.
  void answer_pause_and_expect_clean_exit();

  ScratchDir dir_;
  TmuxSession session_;
};

// A terminal test whose directory holds the demo project from the start.
class DemoTerminalTest : public TerminalTest {
 protected:
  void SetUp() override;
};

}  // namespace mirdax::terminal
