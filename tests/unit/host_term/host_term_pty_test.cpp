// The host terminal on a real (pseudo-)terminal: raw mode and its undoing,
// keys as the terminal sends them, drawing as a terminal sees it, and the
// signals that must not leave the terminal in raw mode.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/term/host_terminal.h"
#include "tests/unit/host_term/host_term_replay.h"

// Drains of the terminal's output (TCSADRAIN) still to be cut short as a
// signal cuts them short, with EINTR. A real drain on a pseudo-terminal
// never waits, so no signal could land in it.
std::atomic<int> drains_to_interrupt{0};

extern "C" int tcsetattr(int fd, int action, const struct termios* settings) noexcept {
  using Real = int (*)(int, int, const struct termios*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (action == TCSADRAIN && drains_to_interrupt.load() > 0) {
    drains_to_interrupt.fetch_sub(1);
    errno = EINTR;
    return -1;
  }
  return real(fd, action, settings);
}

namespace mirdax::platform::host {
namespace {

using namespace std::chrono_literals;
using testing::ReplayTerminal;

constexpr int columns = 30;
constexpr int rows = 8;
constexpr const char* term = "xterm-256color";

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // What the program sent to the terminal so far.
  std::string output() {
    std::string text;
    char buffer[4096];
    int wait_ms = 300;  // the first bytes may still be on their way
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      wait_ms = 20;
    }
    return text;
  }

  // Typing on the terminal; returns once the bytes can be read.
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
  }

  termios settings() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  termios original_{};
};

bool is_raw(const termios& t) {
  return !(t.c_lflag & (ECHO | ICANON | ISIG)) && !(t.c_iflag & (IXON | ICRNL));
}

TEST_F(PseudoTerminal, RawModeForTheRunAndTheOldSettingsAfter) {
  ASSERT_FALSE(is_raw(original_));
  {
    HostTerminal terminal(slave_, term, true);
    EXPECT_TRUE(terminal.has_terminal());
    termios during = settings();
    EXPECT_TRUE(is_raw(during));
    EXPECT_EQ(during.c_cc[VMIN], 1);
    EXPECT_EQ(terminal.video_mode().columns, columns);
    EXPECT_EQ(terminal.video_mode().rows, rows);
  }
  termios after = settings();
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_EQ(after.c_iflag, original_.c_iflag);
  EXPECT_EQ(after.c_oflag, original_.c_oflag);
}

// The settings put back at the end wait for the output to drain; a signal
// that cuts the wait short does not leave the terminal raw.
TEST_F(PseudoTerminal, ARestoreCutShortIsMadeAgainAtOnce) {
  {
    HostTerminal terminal(slave_, term, true);
    ASSERT_TRUE(is_raw(settings()));
    drains_to_interrupt.store(1);
  }
  EXPECT_EQ(drains_to_interrupt.exchange(0), 0) << "the settings were not put back after a drain";
  termios after = settings();
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_EQ(after.c_iflag, original_.c_iflag);
  output();
}

TEST_F(PseudoTerminal, KeysAsTheTerminalSendsThem) {
  HostTerminal terminal(slave_, term, true);
  EXPECT_EQ(terminal.peek_key(true), std::nullopt);
  type("\x1b[Aa\x03\x7f\r\x1b[1;5D\x1bOH\x1b[24~");
  const Key expected[] = {{0xE0, 72}, {'a', 30},   {3, 46},    {8, 14},
                          {13, 28},   {0xE0, 115}, {0xE0, 71}, {0, 134}};
  for (const Key& key : expected) EXPECT_EQ(terminal.read_key(true), key);

  type("\x1b[B");
  EXPECT_EQ(terminal.read_key(false), (Key{0, 80}));

  // Peeking shows the key without taking it.
  type("x");
  EXPECT_EQ(terminal.peek_key(true), (Key{'x', 45}));
  EXPECT_EQ(terminal.peek_key(true), (Key{'x', 45}));
  EXPECT_EQ(terminal.read_key(true), (Key{'x', 45}));
  EXPECT_EQ(terminal.peek_key(true), std::nullopt);
}

TEST_F(PseudoTerminal, LoneEscapeIsTheEscKey) {
  HostTerminal terminal(slave_, term, true);
  type("\x1b");
  EXPECT_EQ(terminal.read_key(true), (Key{27, 1}));
  type("\x1b");
  EXPECT_EQ(terminal.peek_key(true), (Key{27, 1}));
  EXPECT_EQ(terminal.read_key(true), (Key{27, 1}));
}

TEST_F(PseudoTerminal, Utf8TypingOfAGlyph) {
  HostTerminal terminal(slave_, term, true);
  type("\xc3\xa9");
  EXPECT_EQ(terminal.read_key(true), (Key{0x82, 0}));
}

TEST_F(PseudoTerminal, FlushingTheTypeAhead) {
  HostTerminal terminal(slave_, term, true);
  type("abc");
  EXPECT_EQ(terminal.peek_key(true), (Key{'a', 30}));  // decoded, queued
  type("def");                                         // still in the terminal
  terminal.flush_typeahead();
  EXPECT_EQ(terminal.peek_key(true), std::nullopt);
}

TEST_F(PseudoTerminal, SigintWakesAWaitingReadAsCtrlBreak) {
  HostTerminal terminal(slave_, term, true);
  pid_t self = getpid();
  std::thread sender([self] {
    std::this_thread::sleep_for(50ms);
    kill(self, SIGINT);
  });
  EXPECT_EQ(terminal.read_key(true), (Key{0, 0}));
  sender.join();
}

TEST_F(PseudoTerminal, TheTerminalShowsTheScreen) {
  ReplayTerminal shown(columns, rows, true, true);
  {
    HostTerminal terminal(slave_, term, true);
    std::vector<uint8_t> text = {'H', 'e', 'l', 'l', 'o', ' ', 1, 0xCD};
    terminal.write_run(1, 2, text, 7);
    terminal.write_cell(rows - 1, columns - 1, 'Z', 7);  // the bottom-right cell
    terminal.set_cursor(5, 3);
    terminal.set_cursor_shape(CursorShape::Hidden);
    terminal.present();
    shown.feed(output());
    EXPECT_EQ(shown.row_text(1), "  Hello \xe2\x98\xba\xe2\x95\x90" + std::string(20, ' '));
    EXPECT_EQ(shown.glyph(rows - 1, columns - 1), "Z");
    EXPECT_EQ(shown.scrolls, 0);
    EXPECT_EQ(shown.row, 5);
    EXPECT_EQ(shown.column, 3);
    EXPECT_FALSE(shown.cursor_visible);

    terminal.teletype(7);
    terminal.present();
    std::string bell = output();
    EXPECT_NE(bell.find('\a'), std::string::npos);

    // Output long after the last drawing is drawn without waiting for a
    // read or an explicit present.
    std::this_thread::sleep_for(100ms);
    terminal.write_cell(2, 0, '#', 7);
    shown.feed(output());
    EXPECT_EQ(shown.glyph(2, 0), "#");

    terminal.write_cell(3, 0, '$', 7);  // pending when the terminal ends
  }
  std::string leaving = output();
  shown.feed(leaving);
  EXPECT_TRUE(shown.unknown.empty()) << shown.unknown.front();
  EXPECT_EQ(shown.glyph(3, 0), "$");
  EXPECT_TRUE(shown.cursor_visible);
  EXPECT_EQ(shown.row, 5);
  EXPECT_EQ(shown.column, 3);
  EXPECT_NE(leaving.find("\x1b[m"), std::string::npos);  // attributes reset
}

// Keys typed while the terminal was still in its normal mode: with Enter
// turned into a line feed there, that line feed is Enter; a line feed typed
// later is Ctrl-J, and without the translation a line feed stays one.
TEST_F(PseudoTerminal, KeysTypedBeforeTheSwitchToRawMode) {
  struct Case {
    bool translated;
    std::string before;
    std::vector<Key> keys;
  };
  const Key a{'a', 30}, b{'b', 48}, enter{13, 28}, ctrl_j{10, 36};
  for (const Case& c : {Case{true, "ab\r", {a, b, enter}}, Case{false, "a\n", {a, ctrl_j}}}) {
    termios normal = original_;
    if (!c.translated) normal.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &normal), 0);
    type(c.before);
    HostTerminal terminal(slave_, term, true);
    for (const Key& key : c.keys) EXPECT_EQ(terminal.read_key(true), key) << c.translated;
    type("\n");
    EXPECT_EQ(terminal.read_key(true), ctrl_j) << c.translated;
    output();
  }
}

// The cursor's look by terminal type: the cursor-style control where the
// entry has it, the Linux console's own sizes there, the plain visible
// cursor elsewhere; keypad-transmit mode on while the program runs. The
// terminal's own look and mode come back at the end.
TEST_F(PseudoTerminal, CursorLookAndKeypadModeByTerminalType) {
  struct Case {
    const char* term;
    std::string underline, block, own, keypad_on, keypad_off;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[4 q", "\x1b[2 q", "\x1b[2 q", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"tmux-256color", "\x1b[4 q", "\x1b[2 q", "\x1b[2 q", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"linux", "\x1b[?2c", "\x1b[?4c", "\x1b[?0c", "", ""},
      {"screen", "", "", "", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
  };
  for (const Case& c : cases) {
    std::string taking, underline, block, leaving;
    {
      HostTerminal terminal(slave_, c.term, true);
      terminal.set_cursor_shape(CursorShape::Hidden);
      terminal.present();
      taking = output();
      terminal.set_cursor_shape(CursorShape::Underline);
      terminal.present();
      underline = output();
      terminal.set_cursor_shape(CursorShape::LowerHalf);
      terminal.present();
      block = output();
    }
    leaving = output();
    EXPECT_NE(taking.find(c.keypad_on), std::string::npos) << c.term;
    EXPECT_NE(underline.find(c.underline), std::string::npos) << c.term;
    EXPECT_NE(block.find(c.block), std::string::npos) << c.term;
    EXPECT_NE(leaving.find(c.own + c.keypad_off), std::string::npos) << c.term;
    if (c.underline.empty()) {
      EXPECT_EQ(underline.find(" q"), std::string::npos) << c.term;
      EXPECT_EQ(underline.find("c"), std::string::npos) << c.term;
    }
  }
}

// A terminal whose entry lists key strings that the common forms read
// otherwise (st's strings outside keypad-transmit mode), compiled for the
// test: the entry's strings win.
TEST_F(PseudoTerminal, KeyStringsOfTheTerminalsEntry) {
  char dir_template[] = "/tmp/mdxtiXXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string source = dir + "/entry.src";
  FILE* file = fopen(source.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs(
      "mdx-st|terminal whose keys send st's normal-mode strings,\n"
      "\tsmkx=\\E[?1h\\E=, rmkx=\\E[?1l\\E>, kdch1=\\E[P, kich1=\\E[4h, kEND5=\\E[J,\n"
      "\tuse=xterm-256color,\n",
      file);
  fclose(file);
  const std::string compile = "tic -x -o " + dir + " " + source + " 2>/dev/null";
  if (std::system(compile.c_str()) != 0) {
    std::system(("rm -rf " + dir).c_str());
    GTEST_SKIP() << "tic could not compile the test entry";
  }
  setenv("TERMINFO", dir.c_str(), 1);
  {
    HostTerminal terminal(slave_, "mdx-st", true);
    terminal.present();
    EXPECT_NE(output().find("\x1b[?1h\x1b="), std::string::npos);
    type("\x1b[P\x1b[4h\x1b[J");
    EXPECT_EQ(terminal.read_key(true), (Key{0xE0, 83}));   // Del
    EXPECT_EQ(terminal.read_key(true), (Key{0xE0, 82}));   // Ins
    EXPECT_EQ(terminal.read_key(true), (Key{0xE0, 117}));  // Ctrl-End
  }
  unsetenv("TERMINFO");
  std::system(("rm -rf " + dir).c_str());
}

// The window made smaller and larger again while the program runs: it shows
// the rows that end at the cursor's row, clipped at its right edge, placed
// without the terminal's own wrapping or scrolling; large enough again, it
// shows the screen exactly.
TEST_F(PseudoTerminal, AResizedWindowShowsWhatFitsOfTheScreen) {
  auto resize = [this](int width, int height) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    kill(getpid(), SIGWINCH);  // the test is not in the terminal's session
  };
  auto row_of = [](char letter, int width) {
    return std::string(static_cast<size_t>(width), letter);
  };
  HostTerminal terminal(slave_, term, true);
  for (int r = 0; r < rows; ++r) {
    terminal.write_run(r, 0, std::vector<uint8_t>(columns, static_cast<uint8_t>('a' + r)), 7);
  }
  terminal.set_cursor(6, 5);
  terminal.present();
  output();

  resize(20, 4);
  terminal.present();
  ReplayTerminal small(20, 4, true, true);
  small.feed(output());
  for (int r = 0; r < 4; ++r) EXPECT_EQ(small.row_text(r), row_of('d' + r, 20)) << r;
  EXPECT_EQ(small.row, 3);
  EXPECT_EQ(small.column, 5);
  EXPECT_EQ(small.scrolls, 0);

  // Output while the window is small: a cell past its right edge is left
  // out, and the cursor back near the top shows the top rows.
  terminal.write_cell(6, 25, 'X', 7);
  terminal.write_cell(1, 3, 'Y', 7);
  terminal.set_cursor(1, 4);
  terminal.present();
  small.feed(output());
  EXPECT_EQ(small.row_text(0), row_of('a', 20));
  EXPECT_EQ(small.row_text(1), "bbbY" + row_of('b', 16));
  EXPECT_EQ(small.row, 1);
  EXPECT_EQ(small.column, 4);
  EXPECT_EQ(small.scrolls, 0);

  resize(columns, rows);
  terminal.present();
  ReplayTerminal full(columns, rows, true, true);
  full.feed(output());
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(full.row_text(r), terminal.screen().row_text(r)) << r;
  }
  EXPECT_EQ(full.glyph(6, 25), "X");
  EXPECT_EQ(full.row, 1);
  EXPECT_EQ(full.column, 4);
  EXPECT_EQ(full.scrolls, 0);
  EXPECT_TRUE(full.unknown.empty()) << full.unknown.front();
}

// Runs `child` in a forked process that holds a host terminal on the
// pseudo-terminal; the parent gets control once it is set up.
class ChildWithTerminal : public PseudoTerminal {
 protected:
  enum class Group {
    // A process group of its own, whose parent stands outside it in the
    // same session, as a shell's job: a stop really stops it.
    Job,
    // A session of its own, as the first process of a terminal: its group
    // is orphaned, and the kernel discards a stop signal sent to it.
    Orphaned,
  };
  template <typename Body>
  void start(Body child, Group group = Group::Job) {
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (group == Group::Job) {
        setpgid(0, 0);
      } else {
        setsid();
      }
      close(ready[0]);
      close(go[1]);
      {
        HostTerminal terminal(slave_, term, true);
        terminal.write_run(0, 0, std::vector<uint8_t>{'c', 'h', 'i', 'l', 'd'}, 7);
        terminal.present();
        char signal_byte = 'r';
        if (write(ready[1], &signal_byte, 1) != 1) _exit(3);
        if (read(go[0], &signal_byte, 1) != 1) _exit(4);
        child(terminal);
      }
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char signal_byte = 0;
    ASSERT_EQ(read(ready[0], &signal_byte, 1), 1);
    close(ready[0]);
    output();
    ASSERT_TRUE(is_raw(settings()));
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
  }
  int wait_child(int options = 0) {
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, options), pid_);
    return status;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    PseudoTerminal::TearDown();
  }
  pid_t pid_ = -1;
};

// A request to stop wakes a wait for a key, which ends with Ctrl-Break and
// leaves the ending to the program; a second request of the same kind while
// it ends ends it at once, the terminal first restored (after a hang-up too:
// the terminal may still be there, and the try does not wait).
TEST_F(ChildWithTerminal, AStopRequestWakesTheWaitAndASecondEndsAtOnce) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    int woke[2];
    ASSERT_EQ(pipe(woke), 0);
    start([&](HostTerminal& terminal) {
      close(woke[0]);
      Key key = terminal.read_key(true);
      char answer = key == Key{0, 0} && terminal.stop_request() == sig ? 'y' : 'n';
      if (write(woke[1], &answer, 1) != 1) _exit(5);
      for (;;) pause();
    });
    close(woke[1]);
    kill(pid_, sig);
    char answer = 0;
    EXPECT_EQ(read(woke[0], &answer, 1), 1) << sig;
    close(woke[0]);
    EXPECT_EQ(answer, 'y') << sig;
    kill(pid_, sig);
    int status = wait_child();
    pid_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    std::string reset = output();
    EXPECT_FALSE(is_raw(settings())) << sig;
    EXPECT_NE(reset.find("\x18\x1b(B\x1b[m"), std::string::npos) << sig;
    EXPECT_NE(reset.find("\x1b[?25h"), std::string::npos) << sig;
    // The terminal's own cursor style and keypad mode are back too.
    EXPECT_NE(reset.find("\x1b[2 q\x1b[?1l\x1b>"), std::string::npos) << sig;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &original_), 0);
  }
}

TEST_F(ChildWithTerminal, AFaultRestoresTheTerminalAndStillEndsTheProgram) {
  start([](HostTerminal&) {
    // A write to a page that may not be written: a real fault of the processor.
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  });
  int status = wait_child();
  pid_ = -1;
  // Killed by the fault, or ended by a sanitizer's report of it.
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
  EXPECT_FALSE(is_raw(settings()));
}

TEST_F(ChildWithTerminal, StopAndContinue) {
  start([](HostTerminal& terminal) {
    for (;;) terminal.read_key(true);
  });
  kill(pid_, SIGTSTP);
  int status = wait_child(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_FALSE(is_raw(settings()));
  output();
  kill(pid_, SIGCONT);
  // Continued, it takes the terminal over again and draws the whole screen.
  ReplayTerminal shown(columns, rows, true, true);
  for (int tries = 0; tries < 50 && shown.glyph(0, 0) != "c"; ++tries) shown.feed(output());
  EXPECT_EQ(shown.row_text(0).substr(0, 5), "child");
  EXPECT_TRUE(is_raw(settings()));
}

// A request of another kind while the ending runs (the SIGHUP that a
// session's manager sends after SIGTERM) does not end the program at once:
// the first request stands, and the ending runs on to its end.
TEST_F(ChildWithTerminal, ARequestOfAnotherKindDoesNotCutTheEndingShort) {
  const std::pair<int, int> pairs[] = {
      {SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}, {SIGTERM, SIGQUIT}, {SIGQUIT, SIGHUP}};
  for (const auto& [first, second] : pairs) {
    start([first = first, second = second](HostTerminal& terminal) {
      raise(first);  // the handler has run when raise returns
      raise(second);
      if (terminal.stop_request() != first) _exit(6);
    });
    int status = wait_child();
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << first << " then " << second << ": status " << status;
    EXPECT_FALSE(is_raw(settings())) << first << " then " << second;
    output();
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &original_), 0);
  }
}

// A SIGCONT that follows no stop (a service manager sends one after
// SIGTERM) changes no setting: once the program has given the terminal
// back, it stays given back.
TEST_F(ChildWithTerminal, AContinueWithoutAStopChangesNoSetting) {
  start([this](HostTerminal&) {
    if (tcsetattr(slave_, TCSANOW, &original_) != 0) _exit(7);
    raise(SIGCONT);
    termios now{};
    if (tcgetattr(slave_, &now) != 0 || is_raw(now)) _exit(8);
    _exit(0);
  });
  int status = wait_child();
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// As the first process of a terminal the stop is discarded by the kernel and
// no SIGCONT comes: raw mode is back at once, and keys go on working.
TEST_F(ChildWithTerminal, AStopThatDoesNotHappenGivesRawModeBackAtOnce) {
  start(
      [this](HostTerminal& terminal) {
        raise(SIGTSTP);  // returns at once: nothing stops an orphaned group
        termios now{};
        if (tcgetattr(slave_, &now) != 0 || !is_raw(now)) _exit(9);
        if (!(terminal.read_key(true) == Key{13, 28})) _exit(10);
      },
      Group::Orphaned);
  ASSERT_EQ(write(master_, "\r", 1), 1);  // the child reads it at once: no wait for it here
  int status = wait_child(WUNTRACED);
  ASSERT_FALSE(WIFSTOPPED(status)) << "the group is not orphaned: the stop happened";
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_FALSE(is_raw(settings()));
}

// Keys typed while the program was stopped went through the terminal's
// normal mode, which turned Enter into a line feed: that line feed is read
// as Enter, as for keys typed before the start. Keys typed in raw mode
// before the stop keep their meaning.
TEST_F(ChildWithTerminal, KeysTypedWhileStopped) {
  struct Case {
    std::string before;  // typed in raw mode, not read before the stop
    std::string while_stopped;
    std::vector<Key> keys;
  };
  const Key a{'a', 30}, b{'b', 48}, x{'x', 45}, enter{13, 28}, ctrl_j{10, 36};
  for (const Case& c : {Case{"", "ab\r", {a, b, enter}}, Case{"\n", "x\r", {ctrl_j, x, enter}},
                        Case{"a\r", "b", {a, enter, b}}}) {
    int read_now[2];
    int keys[2];
    ASSERT_EQ(pipe(read_now), 0);
    ASSERT_EQ(pipe(keys), 0);
    const size_t count = c.keys.size();
    start([&](HostTerminal& terminal) {
      close(read_now[1]);
      close(keys[0]);
      char go = 0;
      if (read(read_now[0], &go, 1) != 1) _exit(11);
      for (size_t i = 0; i < count; ++i) {
        Key key = terminal.read_key(true);
        uint8_t pair[2] = {key.char_code, key.scan_code};
        if (write(keys[1], pair, 2) != 2) _exit(12);
      }
    });
    close(read_now[0]);
    close(keys[1]);
    if (!c.before.empty()) type(c.before);
    kill(pid_, SIGTSTP);
    ASSERT_TRUE(WIFSTOPPED(wait_child(WUNTRACED)));
    ASSERT_FALSE(is_raw(settings()));
    ASSERT_EQ(write(master_, c.while_stopped.data(), c.while_stopped.size()),
              static_cast<ssize_t>(c.while_stopped.size()));
    kill(pid_, SIGCONT);
    ASSERT_EQ(write(read_now[1], "g", 1), 1);
    close(read_now[1]);
    for (const Key& expected : c.keys) {
      uint8_t pair[2] = {0, 0};
      ASSERT_EQ(read(keys[0], pair, 2), 2) << c.while_stopped;
      EXPECT_EQ((Key{pair[0], pair[1]}), expected) << c.before << " / " << c.while_stopped;
    }
    close(keys[0]);
    int status = wait_child();
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    output();
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &original_), 0);
  }
}

// The default constructor, in a process of its own session: first without
// a controlling terminal, then with the pseudo-terminal as its own.
TEST_F(PseudoTerminal, ControllingTerminalOrNone) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    int code = 0;
    {
      HostTerminal none;
      if (none.has_terminal()) code |= 1;
      if (!(none.read_key(true) == Key{0, 0})) code |= 2;
      if (none.video_mode().columns != 80 || none.video_mode().rows != 25) code |= 4;
    }
    int tty = open(slave_name_.c_str(), O_RDWR);  // becomes the controlling terminal
    setenv("TERM", "linux", 1);
    {
      HostTerminal own;
      if (!own.has_terminal()) code |= 8;
      if (own.video_mode().columns != columns || own.video_mode().rows != rows) code |= 16;
    }
    close(tty);
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace mirdax::platform::host
