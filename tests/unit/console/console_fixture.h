// A run time over a simulated PC, with the console started as start-up
// starts it, and read-back helpers for the screen and the replies.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "runtime/console/console.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { init_string_store(rt.strings); }

  // Call after setting up the machine (screen size, redirection).
  void start() {
    rt.errors.input_redirected = input_redirected;
    rt.errors.output_redirected = output_redirected;
    init_console(rt);
  }
  void redirect_input(std::string_view bytes) {
    machine.redirect_input(bytes);
    input_redirected = true;
  }
  void redirect_output() {
    machine.redirect_output();
    output_redirected = true;
  }

  // The value of one prompt, as a string.
  std::string ask(ByteString prompt = "Search for:") {
    ByteString value = prompt_line(rt, prompt);
    std::string bytes(view_of(rt, value));
    release(rt, value);
    return bytes;
  }
  void show(const std::string& line) { print_line(rt, make_result(rt, line)); }

  // Screen row `row` (from 1) without its trailing blanks.
  std::string row(int number) const {
    std::string text = machine.row_text(number - 1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The model's cursor, from 1.
  std::pair<int, int> cursor() const { return {rt.console.row, rt.console.column}; }
  // The machine's cursor, from 1.
  std::pair<int, int> shown_cursor() const {
    return {machine.cursor_row() + 1, machine.cursor_column() + 1};
  }

  platform::sim::SimMachine machine;
  Runtime rt{machine};
  bool input_redirected = false;
  bool output_redirected = false;
};

}  // namespace mirdax::runtime
