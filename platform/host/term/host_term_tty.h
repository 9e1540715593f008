// Small facts about the terminal device and the locale.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "platform/machine.h"

namespace mirdax::platform::host {

// The controlling terminal, opened for reading and writing; -1 without one.
int open_controlling_terminal();

// The terminal settings for the run: no echo, no line editing, no signal
// keys (Ctrl-C is a byte), no flow control (Ctrl-S and Ctrl-Q are keys), CR
// kept as CR, one byte at a time.
termios raw_settings(const termios& cooked);

// Whether the settings `cooked` turn a typed CR into LF (and leave LF be)
// (async-signal-safe).
bool enter_becomes_line_feed(const termios& cooked);

// Puts `cooked` back once the output has drained. A wait cut short by a
// signal is not waited again: the settings are put back at once instead,
// since the terminal may be one that takes nothing. False if that fails.
bool give_back_settings(int fd, const termios& cooked);

// The number of bytes waiting to be read from `fd` (async-signal-safe).
size_t bytes_waiting(int fd);

// The terminal's size, or `fallback` when it does not report one.
VideoMode terminal_size(int fd, VideoMode fallback);

// Whether the locale of the environment writes characters in UTF-8.
bool locale_uses_utf8();

// The terminal type of the environment ($TERM), empty without one.
std::string terminal_type();

}  // namespace mirdax::platform::host
