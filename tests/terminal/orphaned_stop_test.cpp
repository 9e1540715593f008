// SIGTSTP when nothing can stop the program: its process group is the one
// of the terminal's first process, which no job-control shell stands
// outside of (tmux new-session mirdax, script -c mirdax). The kernel
// discards the stop and no SIGCONT comes; the dialogue goes on in raw mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

using namespace std::chrono_literals;

std::string proc_file(pid_t pid, const std::string& name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the process's group is that of its session's first process.
bool in_the_sessions_first_group(pid_t pid) {
  const std::string stat = proc_file(pid, "stat");
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string state;
  long parent = 0, group = -1, session = -2;
  fields >> state >> parent >> group >> session;
  return group == session;
}

// Whether `sig` still waits to be taken by the process.
bool signal_pending(pid_t pid, int sig) {
  std::istringstream status(proc_file(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    if ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1) return true;
  }
  return false;
}

using OrphanedStop = DemoTerminalTest;

TEST_F(OrphanedStop, RawModeIsBackAtOnceAndEnterEndsTheReply) {
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  const pid_t pid = session_.program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(in_the_sessions_first_group(pid)) << "the program's group is not orphaned here";
  ASSERT_TRUE(session_.wait_until_blocked());

  kill(pid, SIGTSTP);
  for (int tries = 0; tries < 500 && signal_pending(pid, SIGTSTP); ++tries) {
    std::this_thread::sleep_for(10ms);  // a safety bound only
  }
  ASSERT_TRUE(session_.wait_until_blocked()) << "the program stopped or ended";

  session_.type("printf");
  ASSERT_TRUE(session_.wait_for_row(0, "Search for:printf")) << shown(session_.screen());
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(5, kRepeatPrompt)) << shown(session_.screen());
  session_.type("n");
  session_.press("Enter");
  ASSERT_EQ(session_.wait_for_exit(), 0) << shown(session_.screen());
  EXPECT_TRUE(is_sane(session_.settings_after_exit()));
  EXPECT_TRUE(session_.settings_as_before()) << session_.settings_after_exit();
}

}  // namespace
}  // namespace mirdax::terminal
