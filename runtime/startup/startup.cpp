// The program's entry: checks the system, sets up the run time, runs the
// program body, and turns every way it ends into the ending sequence.
#include "runtime/startup/startup.h"

#include "runtime/console/console.h"
#include "runtime/errors/ending.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

// A standard handle is the console when the system reports it as a
// character device with either console mark.
bool is_console(platform::Machine& machine, uint16_t handle) {
  platform::DosResult info = machine.device_info(handle);
  if (!info.ok()) return false;
  uint32_t bits = info.value;
  return (bits & platform::device_bits::char_device) != 0 &&
         (bits & (platform::device_bits::console_input | platform::device_bits::console_output)) !=
             0;
}

}  // namespace

int run_program(platform::Machine& machine, ProgramBody body) {
  Runtime rt(machine);
  rt.dos_version = machine.version();
  if (rt.dos_version.major < 2) return 0;
  if (rt.dos_version.major == 2 && rt.dos_version.minor < 10) {
    write_console(rt, "\r\nRequires DOS 2.10 or later\r\n");
    return 0;
  }
  init_console(rt);
  rt.errors.input_redirected = !is_console(machine, platform::standard_input);
  rt.errors.output_redirected = !is_console(machine, platform::standard_output);
  rt.errors.saved_break_checking = machine.break_checking();
  machine.set_break_checking(false);
  init_string_store(rt.strings);

  CodeAddress address{};
  try {
    body(rt);
    end_program(rt);
  } catch (const RunFailure& failure) {
    rt.errors.last_error = failure.error;
    address = failure.address;
    write_error_report(rt, failure.error, address);
  } catch (const ProgramEnd& end) {
    address = end.address;
  }
  return run_ending(rt, address);
}

}  // namespace mirdax::runtime
