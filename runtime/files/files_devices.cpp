// The device words a name can give, at open, and the keyboard channel.
//
// The tool opens device words only in Input, through a project-list entry.
// KYBD opens a keyboard channel. SCRN, CONS and the printers take output
// only. PIPE is not provided. The serial ports check their settings and then
// report that no port is there, since this machine has none; the same goes
// for the output devices opened for output.
//
// Serial-port settings, the text after "COM1:" or "COM2:", are read as
//   [speed] [,[parity] [,[data bits] [,[stop bits] {,option}]]]
// with speed a number, parity one of N E O S M, data bits 5 to 8, stop bits
// 1, 1.5 or 2, and each option letters followed by digits (either may be
// missing, and so may a whole field). Settings that cannot be read that way
// are a bad file name.
#include <cctype>
#include <string_view>

#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/errors/stop.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool all_digits(std::string_view field) {
  for (char c : field) {
    if (!is_digit(c)) return false;
  }
  return true;
}

bool is_parity(std::string_view field) {
  if (field.empty()) return true;
  if (field.size() != 1) return false;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
  return c == 'N' || c == 'E' || c == 'O' || c == 'S' || c == 'M';
}

bool is_data_bits(std::string_view field) {
  return field.empty() || (field.size() == 1 && field[0] >= '5' && field[0] <= '8');
}

bool is_stop_bits(std::string_view field) {
  return field.empty() || field == "1" || field == "1.5" || field == "2";
}

bool is_option(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && is_letter(field[i])) ++i;
  return all_digits(field.substr(i));
}

bool serial_settings_readable(std::string_view settings) {
  int field_number = 0;
  for (;;) {
    size_t comma = settings.find(',');
    std::string_view field = settings.substr(0, comma);
    bool ok = false;
    switch (field_number) {
      case 0:
        ok = all_digits(field);
        break;
      case 1:
        ok = is_parity(field);
        break;
      case 2:
        ok = is_data_bits(field);
        break;
      case 3:
        ok = is_stop_bits(field);
        break;
      default:
        ok = is_option(field);
        break;
    }
    if (!ok) return false;
    if (comma == std::string_view::npos) return true;
    settings.remove_prefix(comma + 1);
    ++field_number;
  }
}

}  // namespace

void open_device(Runtime& rt, const ResolvedName& name, FileNumber number, OpenMode mode) {
  switch (name.device) {
    case DeviceWord::Kybd:
      if (mode != OpenMode::Input) raise_error(rt, RunError::BadFileMode);
      make_channel(rt, number, mode, 0).device = DeviceWord::Kybd;
      return;
    case DeviceWord::Com1:
    case DeviceWord::Com2:
      if (!serial_settings_readable(name.device_text)) raise_error(rt, RunError::BadFileName);
      raise_error(rt, RunError::DeviceUnavailable);
    case DeviceWord::Pipe:
      raise_error(rt, RunError::DeviceUnavailable);
    default:  // the screen, the console and the printers
      if (mode == OpenMode::Input) raise_error(rt, RunError::BadFileMode);
      raise_error(rt, RunError::DeviceUnavailable);
  }
}

ByteString read_keyboard_line(Runtime& rt) {
  constexpr uint8_t enter = 13;
  constexpr uint8_t ctrl_c = 3;
  LinePieces line(rt);
  for (;;) {
    platform::Key key = read_key_unless_stopped(rt, false);
    bool ctrl_break = key.char_code == 0 && key.scan_code == 0;
    if (ctrl_break || key.char_code == ctrl_c) break_ending(rt);
    if (key.char_code == enter) return line.finish();
    // A key without a character (a function or cursor key) gives no byte.
    if (key.char_code != 0) line.add(key.char_code);
  }
}

}  // namespace mirdax::runtime
