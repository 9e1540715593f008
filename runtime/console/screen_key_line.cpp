// Row H of the screen: blank, or the labels of the function keys.
#include <string>

#include "runtime/console/screen.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

// One field of eight columns for each function key from 1: its number, its
// text (none of the tool's keys has one, so blanks), and one blank.
constexpr int label_width = 8;

std::string key_labels(int columns) {
  std::string line(static_cast<size_t>(columns), ' ');
  for (int field = 0; field < columns / label_width; ++field) {
    std::string number = std::to_string(field + 1);
    line.replace(static_cast<size_t>(field * label_width), number.size(), number);
  }
  return line;
}

}  // namespace

void screen_draw_key_line(Runtime& rt) {
  const ConsoleState& c = rt.console;
  if (c.rows < 2) return;  // no row lies outside the window
  int last = c.rows - 1;
  if (!c.key_labels_shown) {
    rt.machine.scroll_up(last, last, 0, text_attribute);
    return;
  }
  std::string line = key_labels(c.columns);
  rt.machine.write_run(last, 0,
                       std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
                       text_attribute);
}

}  // namespace mirdax::runtime
