// The simulated keyboard: a type-ahead queue that tests fill in advance.
#include "platform/sim/sim_machine.h"

#include <string_view>

namespace mirdax::platform::sim {
namespace {

// PC scan codes of the keys a plain character comes from. Control bytes take
// the scan code of their letter, apart from the keys of their own.
uint8_t scan_code_of(uint8_t c) {
  switch (c) {
    case 8:
    case 127:
      return 14;  // Backspace, Ctrl-Backspace
    case 9:
      return 15;  // Tab
    case 10:
    case 13:
      return 28;  // Ctrl-Enter, Enter
    case 27:
      return 1;  // Esc
    case ' ':
      return 57;
    default:
      break;
  }
  static constexpr std::string_view rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr uint8_t first_scan[] = {2, 16, 30, 44};
  uint8_t key = c;
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
  if (key >= 1 && key <= 26) key = static_cast<uint8_t>(key - 1 + 'A');
  for (size_t r = 0; r < 4; ++r) {
    size_t at = rows[r].find(static_cast<char>(key));
    if (at != std::string_view::npos) return static_cast<uint8_t>(first_scan[r] + at);
  }
  return 0;
}

// The older keyboard functions do not know the prefix of the extra keys of
// an enhanced keyboard and report it as 0.
Key as_seen(Key key, bool enhanced_functions) {
  if (!enhanced_functions && key.char_code == 0xE0) key.char_code = 0;
  return key;
}

}  // namespace

void SimMachine::set_enhanced_keyboard(bool enhanced) {
  enhanced_ = enhanced;
}

void SimMachine::type(std::string_view characters) {
  for (char c : characters) {
    uint8_t byte = static_cast<uint8_t>(c);
    keys_.push_back(Key{byte, scan_code_of(byte)});
  }
}

void SimMachine::press(Key key) {
  keys_.push_back(key);
}

bool SimMachine::enhanced_keyboard() {
  return enhanced_;
}

std::optional<Key> SimMachine::peek_key(bool enhanced_functions) {
  if (keys_.empty()) return std::nullopt;
  return as_seen(keys_.front(), enhanced_functions);
}

// With nothing left to read, the simulated user presses Ctrl-Break, so a test
// that reads too far ends instead of hanging.
Key SimMachine::read_key(bool enhanced_functions) {
  if (keys_.empty() && stop_at_key_wait_ != 0) {
    stop_signal_ = stop_at_key_wait_;
    return Key{0, 0};
  }
  if (keys_.empty()) {
    ++keyboard_starved_;
    return Key{0, 0};
  }
  Key key = keys_.front();
  keys_.pop_front();
  return as_seen(key, enhanced_functions);
}

const std::atomic<int>& SimMachine::stop_request() {
  return stop_signal_.word;
}

void SimMachine::flush_typeahead() {
  keys_.clear();
}

}  // namespace mirdax::platform::sim
