/*
 * Asks the kernel and the environment about the terminal, and works out the settings for the run
 * from those it was found with. One saved copy of those settings serves raw_settings,
 * enter_becomes_line_feed and give_back_settings, so it has to be taken before raw mode is
 * switched on. The functions share no state, and a failure comes back as a plain value such as -1,
 * 0, false or the fallback.
 */
#include "platform/host/term/host_term_tty.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace mirdax::platform::host {
namespace {

bool names_utf8(std::string_view name) {
  std::string lowered;
  for (char c : name) {
    if (c != '-' && c != '_') lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return lowered.find("utf8") != std::string::npos;
}

}  // namespace

int open_controlling_terminal() {
  return open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

termios raw_settings(const termios& cooked) {
  termios raw = cooked;
  // BRKINT stays as it was: a BREAK on a serial line then arrives as
  // SIGINT, which is the Ctrl-Break key.
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE masks a field of several bits, so it is cleared before CS8 goes in.
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool enter_becomes_line_feed(const termios& cooked) {
  return (cooked.c_iflag & ICRNL) && !(cooked.c_iflag & (IGNCR | INLCR));
}

bool give_back_settings(int fd, const termios& cooked) {
  if (tcsetattr(fd, TCSADRAIN, &cooked) == 0) return true;
  if (errno != EINTR) return false;
  return tcsetattr(fd, TCSANOW, &cooked) == 0;
}

size_t bytes_waiting(int fd) {
  int count = 0;
  // A negative count would become a huge size_t in the cast below.
  if (ioctl(fd, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<size_t>(count);
}

VideoMode terminal_size(int fd, VideoMode fallback) {
  winsize size{};
  // The call can succeed and still report 0 x 0, as on a pseudo-terminal whose size was never set.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return VideoMode{size.ws_col, size.ws_row};
  }
  return fallback;
}

bool locale_uses_utf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale != static_cast<locale_t>(nullptr)) {
    const char* codeset = nl_langinfo_l(CODESET, locale);
    bool utf8 = codeset != nullptr && names_utf8(codeset);
    // The codeset string belongs to the locale object, so it is examined before this call.
    freelocale(locale);
    return utf8;
  }
  // The environment names a locale that is not installed: go by its name.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is set decides, even against UTF-8: a later LANG is not consulted.
    if (value != nullptr && *value != '\0') return names_utf8(value);
  }
  return false;
}

std::string terminal_type() {
  const char* value = std::getenv("TERM");
  return value ? std::string(value) : std::string();
}

}  // namespace mirdax::platform::host
