/*
 * Turns a terminfo entry into strings, flags and key sequences that outlive the library's own
 * record, and supplies a fixed ANSI set for when no entry is usable. load_terminal makes the entry
 * current; the helpers that query it name no entry but ask the library's current one, so they must
 * run between setupterm and del_curterm. Whatever the entry lacks ends up as an empty string, 0 or
 * false. cursor_text is used later, at drawing time, and expands the stored move string into the
 * library's own buffer.
 */
#include "platform/host/term/host_term_terminfo.h"

#include <term.h>

#include <utility>

// term.h names every capability as a macro; these two are ordinary words.
#undef lines
#undef columns

namespace mirdax::platform::host {
namespace {

// tigetstr answers null for a capability the entry lacks and -1 cast to a pointer for a name that
// is no string capability; neither may be read as text, so both become empty.
std::string text_of(const char* capability_name) {
  const char* value = tigetstr(capability_name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(value);
}

// The library's negative answers (-1 absent, -2 not a number) and a listed 0 all come back as 0.
int number_of(const char* capability_name) {
  int value = tigetnum(capability_name);
  return value > 0 ? value : 0;
}

// tiparm's result lies in a buffer that its next call reuses, so it is copied out here at once.
std::string parameterised(const std::string& capability, int value) {
  const char* text = tiparm(capability.c_str(), value);
  return text ? without_padding(text) : std::string();
}

// The key string of one capability, when it is a sequence the decoder can
// look for (it begins with ESC and has more after it).
void add_key(std::vector<KeySequence>& sequences, const std::string& capability_name,
             KeyPress key) {
  std::string bytes = text_of(capability_name.c_str());
  if (bytes.size() >= 2 && bytes[0] == '\x1b') sequences.push_back({std::move(bytes), key});
}

std::vector<KeySequence> key_sequences() {
  std::vector<KeySequence> sequences;
  const std::pair<const char*, CursorKey> cursor[] = {
      {"kcuu1", CursorKey::Up},     {"kcud1", CursorKey::Down},   {"kcub1", CursorKey::Left},
      {"kcuf1", CursorKey::Right},  {"khome", CursorKey::Home},   {"kend", CursorKey::End},
      {"kpp", CursorKey::PageUp},   {"knp", CursorKey::PageDown}, {"kich1", CursorKey::Insert},
      {"kdch1", CursorKey::Delete},
  };
  for (const auto& [name, key] : cursor) add_key(sequences, name, cursor_key(key, Modifier::None));

  // xterm's modified cursor keys: kLFT5 is Ctrl-Left; the bare names
  // (kLFT, kHOM, ...) are the shifted keys.
  const std::pair<const char*, CursorKey> modified[] = {
      {"kUP", CursorKey::Up},      {"kDN", CursorKey::Down},      {"kLFT", CursorKey::Left},
      {"kRIT", CursorKey::Right},  {"kHOM", CursorKey::Home},     {"kEND", CursorKey::End},
      {"kPRV", CursorKey::PageUp}, {"kNXT", CursorKey::PageDown}, {"kIC", CursorKey::Insert},
      {"kDC", CursorKey::Delete},
  };
  for (const auto& [name, key] : modified) {
    add_key(sequences, name, cursor_key(key, Modifier::Shift));
    // Names the entry lacks yield an empty string, which add_key drops, so every combination can
    // be asked for blindly.
    for (int m = 2; m <= 8; ++m) {
      add_key(sequences, std::string(name) + std::to_string(m),
              cursor_key(key, modifier_from_parameter(m)));
    }
  }

  // kf1..kf12 plain; then by the common numbering kf13.. shifted, kf25..
  // with Ctrl, kf37.. with Ctrl and Shift, kf49.. with Alt.
  const Modifier groups[] = {Modifier::None, Modifier::Shift, Modifier::Ctrl, Modifier::Ctrl,
                             Modifier::Alt};
  for (int group = 0; group < 5; ++group) {
    for (int n = 1; n <= 12; ++n) {
      // For example kf13 is group 1, n 1: F1 with Shift. kf37 is group 3, n 1, and is stored as
      // Ctrl-F1, its Shift being dropped. The last one asked for is kf60.
      add_key(sequences, "kf" + std::to_string(group * 12 + n), function_key(n, groups[group]));
    }
  }
  add_key(sequences, "kcbt", keys::shift_tab);
  add_key(sequences, "kent", keys::enter);
  return sequences;
}

// The cursor styles of the DECSCUSR control (terminfo's extended Ss and
// Se), or else the Linux console's cursor sizes (2 underline, 4 lower half,
// 0 its default).
void cursor_looks(TerminalStrings& s, const std::string& name) {
  constexpr int steady_block = 2;
  constexpr int steady_underline = 4;
  std::string style = text_of("Ss");
  if (!style.empty()) {
    s.underline_cursor = parameterised(style, steady_underline);
    s.block_cursor = parameterised(style, steady_block);
    // An entry may have Ss without Se; own_cursor is then empty although the other two are set.
    s.own_cursor = text_of("Se");
  } else if (name.starts_with("linux")) {
    s.underline_cursor = "\x1b[?2c";
    s.block_cursor = "\x1b[?4c";
    s.own_cursor = "\x1b[?0c";
  }
}

TerminalStrings output_strings() {
  TerminalStrings s;
  s.move_cursor = text_of("cup");
  s.clear = text_of("clear");
  s.normal = text_of("sgr0");
  s.bold = text_of("bold");
  s.reverse = text_of("rev");
  std::string foreground_text = text_of("setaf");
  std::string background_text = text_of("setab");
  // Both colour strings are needed, or neither array is filled: foreground and background are set
  // together or stay empty.
  if (number_of("colors") >= 8 && !foreground_text.empty() && !background_text.empty()) {
    for (int c = 0; c < 8; ++c) {
      s.foreground[c] = parameterised(foreground_text, c);
      s.background[c] = parameterised(background_text, c);
    }
  }
  s.show_cursor = text_of("cnorm");
  s.hide_cursor = text_of("civis");
  s.strong_cursor = text_of("cvvis");
  s.keypad_on = text_of("smkx");
  s.keypad_off = text_of("rmkx");
  s.ring = text_of("bel");
  s.margins_off = text_of("rmam");
  s.margins_on = text_of("smam");
  s.insert_blank = text_of("ich1");
  s.insert_on = text_of("smir");
  s.insert_off = text_of("rmir");
  // tigetflag gives -1 for a name that is no flag, so only a positive answer counts as true.
  s.auto_margins = tigetflag("am") > 0;
  s.late_wrap = tigetflag("xenl") > 0;
  return s;
}

}  // namespace

std::string without_padding(std::string_view capability) {
  std::string out;
  for (size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      size_t end = capability.find('>', i);
      if (end != std::string_view::npos) {
        // Moves to the closing '>', which the loop's increment then steps over: "a$<5>b" gives
        // "ab". Without a '>' the "$<" is kept as ordinary text.
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

std::optional<TerminalDescription> load_terminal(const std::string& name, int fd) {
  if (name.empty()) return std::nullopt;
  TERMINAL* previous = cur_term;
  int status = 0;
  // With a status pointer setupterm returns an error; with null it would print a message and exit
  // the program.
  if (setupterm(name.c_str(), fd, &status) != 0) {
    set_curterm(previous);
    return std::nullopt;
  }
  TerminalDescription d;
  d.strings = output_strings();
  cursor_looks(d.strings, name);
  d.sequences = key_sequences();
  d.width = number_of("cols");
  d.height = number_of("lines");
  // Everything is copied out; the library's record is not needed any more.
  del_curterm(set_curterm(previous));
  // Without cursor movement the entry is unusable. Returning this late leaks nothing, since the
  // library's record is already freed and d owns its copies.
  if (d.strings.move_cursor.empty()) return std::nullopt;
  if (d.strings.clear.empty()) d.strings.clear = "\x1b[H\x1b[J";
  return d;
}

// Key sequences, size, cursor looks, keypad and insert strings keep their empty or zero defaults.
TerminalDescription ansi_terminal() {
  TerminalDescription d;
  TerminalStrings& s = d.strings;
  // The %i makes the parameters count from 1: row 0, column 0 becomes ESC [1;1H.
  s.move_cursor = "\x1b[%i%p1%d;%p2%dH";
  s.clear = "\x1b[H\x1b[2J";
  s.normal = "\x1b[m";
  s.bold = "\x1b[1m";
  s.reverse = "\x1b[7m";
  for (int c = 0; c < 8; ++c) {
    s.foreground[c] = "\x1b[3" + std::to_string(c) + "m";
    s.background[c] = "\x1b[4" + std::to_string(c) + "m";
  }
  s.show_cursor = "\x1b[?25h";
  s.hide_cursor = "\x1b[?25l";
  s.ring = "\x07";
  s.margins_off = "\x1b[?7l";
  s.margins_on = "\x1b[?7h";
  s.auto_margins = true;
  s.late_wrap = true;
  return d;
}

std::string_view cursor_text(const TerminalStrings& strings, int row, int column) {
  const char* text = tiparm(strings.move_cursor.c_str(), row, column);
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace mirdax::platform::host
