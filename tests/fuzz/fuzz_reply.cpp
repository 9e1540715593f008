// The line editor and the reply parser over arbitrary key sequences: the
// value of each prompt is the model's (editing, then parsing, asking again
// after a refused reply), redirected input and the same keys typed give the
// same value, bells and screen, the reply never passes 255 bytes and the
// screen model never leaves its rows and columns. The first byte picks the
// screen size; the rest are the keys, as bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "runtime/console/console.h"
#include "runtime/strings/strings.h"

namespace mirdax::fuzz {
namespace {

constexpr std::array<platform::VideoMode, 4> modes{{{80, 25}, {40, 25}, {12, 4}, {9, 3}}};

// Checks every screen call and, at every key taken, the editor's state.
class BoundsChecking : public ForwardingMachine {
 public:
  BoundsChecking(platform::Machine& inner, platform::VideoMode mode)
      : ForwardingMachine(inner), mode_(mode) {}
  runtime::Runtime* rt = nullptr;

  void write_cell(int row, int column, uint8_t byte, uint8_t attribute) override {
    cell(row, column, 1);
    ForwardingMachine::write_cell(row, column, byte, attribute);
  }
  void write_run(int row, int column, std::span<const uint8_t> bytes, uint8_t attribute) override {
    cell(row, column, static_cast<int>(bytes.size()));
    ForwardingMachine::write_run(row, column, bytes, attribute);
  }
  void scroll_up(int top, int bottom, int lines, uint8_t attribute) override {
    check(0 <= top && top <= bottom && bottom < mode_.rows && lines >= 0, "scroll out of bounds");
    ForwardingMachine::scroll_up(top, bottom, lines, attribute);
  }
  void set_cursor(int row, int column) override {
    cell(row, column, 1);
    ForwardingMachine::set_cursor(row, column);
  }
  platform::Key read_key(bool enhanced) override {
    state();
    return ForwardingMachine::read_key(enhanced);
  }
  platform::DosResult read(uint16_t handle, std::span<uint8_t> buffer) override {
    state();
    return ForwardingMachine::read(handle, buffer);
  }

 private:
  void cell(int row, int column, int count) {
    check(0 <= row && row < mode_.rows && 0 <= column && count >= 0 &&
              column + count <= mode_.columns,
          "screen call outside the screen: row " + std::to_string(row) + " column " +
              std::to_string(column) + " count " + std::to_string(count));
  }
  void state() {
    if (rt == nullptr) return;
    const runtime::ConsoleState& c = rt->console;
    check(c.reply.size() <= 255, "reply of " + std::to_string(c.reply.size()) + " bytes");
    check(0 <= c.reply_cursor && c.reply_cursor <= static_cast<int>(c.reply.size()),
          "reply cursor outside the reply");
    // A reply longer than the window leaves its start above the window's
    // top; the cursor may stand there too, while what is shown stays inside.
    const int top = std::min(1, c.reply_row);
    check(top <= c.row && c.row <= c.rows - 1 && 1 <= c.column && c.column <= c.columns + 1,
          "cursor outside the text window: " + std::to_string(c.row) + "," +
              std::to_string(c.column));
  }
  platform::VideoMode mode_;
};

enum class Outcome { Value, Break, InputEnded, OtherError };

struct Result {
  Outcome outcome = Outcome::OtherError;
  std::string value;
  std::string screen;
  int bells = 0;
};

Result run(std::string_view keys, bool redirected, platform::VideoMode mode) {
  platform::sim::SimMachine sim;
  sim.set_video_mode(mode.columns, mode.rows);
  sim.set_enhanced_keyboard(false);
  if (redirected) {
    sim.redirect_input(keys);
  } else {
    sim.type(keys);
  }
  BoundsChecking machine(sim, mode);
  runtime::Runtime rt(machine);
  start_runtime(rt);
  rt.errors.input_redirected = redirected;
  runtime::init_console(rt);
  machine.rt = &rt;
  Result result;
  try {
    runtime::ByteString value = runtime::prompt_line(rt, "Search for:");
    result.value = std::string(runtime::view_of(rt, value));
    runtime::release(rt, value);
    result.outcome = Outcome::Value;
  } catch (const runtime::RunFailure& failure) {
    result.outcome = failure.error == runtime::RunError::InputPastEndOfFile ? Outcome::InputEnded
                                                                            : Outcome::OtherError;
  } catch (const runtime::ProgramEnd&) {
    result.outcome = sim.keyboard_starved() > 0 ? Outcome::InputEnded : Outcome::Break;
  }
  check(result.value.size() <= 255, "a value of more than 255 bytes");
  result.screen = sim.screen_text();
  result.bells = sim.bells();
  return result;
}

// The model: edit, parse, and edit again after every refused reply.
Result model(std::string_view keys) {
  Result result;
  size_t at = 0;
  for (;;) {
    ModelReply reply = model_edit(keys.substr(at));
    result.bells += reply.bells;
    if (reply.end == ModelReply::End::Break) {
      result.outcome = Outcome::Break;
      return result;
    }
    if (reply.end == ModelReply::End::InputEnded) {
      result.outcome = Outcome::InputEnded;
      return result;
    }
    if (std::optional<std::string> value = model_reply_value(reply.reply)) {
      result.outcome = Outcome::Value;
      result.value = *value;
      return result;
    }
    at += reply.used;
  }
}

void agree(const Result& got, const Result& expected, const std::string& what,
           std::string_view keys, bool screens) {
  const std::string context = what + " for keys " + shown(keys);
  check(got.outcome == expected.outcome, "outcome differs: " + context);
  check(got.value == expected.value,
        "value " + shown(got.value) + " against " + shown(expected.value) + ": " + context);
  check(got.bells == expected.bells, "bells " + std::to_string(got.bells) + " against " +
                                         std::to_string(expected.bells) + ": " + context);
  if (screens) check(got.screen == expected.screen, "screens differ: " + context);
}

}  // namespace
}  // namespace mirdax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirdax::fuzz;
  if (size == 0) return 0;
  const auto mode = modes[data[0] % modes.size()];
  const std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);
  agree(run(keys, true, mode), model(keys), "redirected input and the model", keys, false);

  // Byte 0 and the prefix bytes of extra keys are no typed characters.
  std::string typeable;
  for (char c : keys) {
    if (c != 0 && c != '\xE0' && c != '\xF0') typeable += c;
  }
  const Result typed = run(typeable, false, mode);
  agree(typed, model(typeable), "typed keys and the model", typeable, false);
  // The end of input differs: redirected input reports it, the keyboard
  // waits; only whole replies are compared on the screen.
  agree(typed, run(typeable, true, mode), "typed keys and redirected input", typeable,
        typed.outcome != Outcome::InputEnded);
  return 0;
}
