// The error report and the ending sequence that every orderly end runs.
#include "runtime/errors/ending.h"

#include <cstdio>
#include <new>

#include "runtime/errors/failure.h"
#include "runtime/files/files.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

// The closing pause waits this many idle steps before it empties the
// type-ahead, so that a key still bouncing is not taken for the answer.
constexpr int pause_steps = 200 * 1000;

void closing_pause(Runtime& rt) {
  write_console(rt, "\r\nHit any key to return to system");
  volatile int idle = 0;
  for (int i = 0; i < pause_steps; ++i) idle = i;
  (void)idle;
  rt.machine.flush_typeahead();
  rt.machine.read_key(rt.console.enhanced_keyboard);
  write_console(rt, "\r\n");
}

}  // namespace

void write_console(Runtime& rt, std::string_view text) {
  for (char c : text) rt.machine.console_output(static_cast<uint8_t>(c));
}

void write_error_report(Runtime& rt, RunError error, CodeAddress address) {
  char location[10];
  std::snprintf(location, sizeof location, "%04X:%04X", address.segment, address.offset);
  write_console(rt, "\r\n");
  write_console(rt, message_of(error));
  write_console(rt, " in ");
  write_console(rt, "module ");
  write_console(rt, module_name);
  write_console(rt, " at address ");
  write_console(rt, location);
  write_console(rt, "\r\n");
}

int run_ending(Runtime& rt, CodeAddress address) {
  rt.errors.ending = true;
  // A file whose closing fails is already released, so this ends.
  while (!rt.channels.open.empty()) {
    try {
      close_all(rt);
    } catch (const RunFailure& failure) {
      rt.errors.last_error = failure.error;
      write_error_report(rt, failure.error, address);
    } catch (const std::bad_alloc&) {
      rt.errors.memory_reserve.reset();
      rt.errors.last_error = RunError::OutOfMemory;
      write_error_report(rt, RunError::OutOfMemory, address);
    }
  }
  bool failed = rt.errors.last_error.has_value() || rt.errors.break_mark;
  // Whoever asked the program to stop is not there to press a key.
  bool console = !rt.errors.input_redirected && !rt.errors.output_redirected;
  if (failed && console && !rt.errors.stopped) closing_pause(rt);
  rt.machine.set_break_checking(rt.errors.saved_break_checking);
  return 0;
}

}  // namespace mirdax::runtime
