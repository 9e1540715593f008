// The program's entry: checks the system, sets up the run time, runs the
// program body, and turns every way it ends into the ending sequence.
#include "runtime/startup/startup.h"

#include <cstddef>
#include <memory>
#include <new>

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

// Enough for closing every file and writing the report after the memory
// ran out.
constexpr size_t memory_reserve_size = 64 * 1024;

// Start-up up to the string store. False when the program ends here.
bool start_up(Runtime& rt) {
  platform::Machine& machine = rt.machine;
  rt.dos_version = machine.version();
  if (rt.dos_version.major < 2) return false;
  if (rt.dos_version.major == 2 && rt.dos_version.minor < 10) {
    write_console(rt, "\r\nRequires DOS 2.10 or later\r\n");
    return false;
  }
  rt.errors.memory_reserve = std::make_unique_for_overwrite<std::byte[]>(memory_reserve_size);
  init_console(rt);
  rt.errors.input_redirected = !is_console(machine, platform::standard_input);
  rt.errors.output_redirected = !is_console(machine, platform::standard_output);
  rt.errors.saved_break_checking = machine.break_checking();
  machine.set_break_checking(false);
  return true;
}

}  // namespace

int run_program(platform::Machine& machine, ProgramBody body) {
  Runtime rt(machine);
  try {
    if (!start_up(rt)) return 0;
  } catch (const std::bad_alloc&) {
    // A start-up failure: only the break checking may have been changed.
    rt.errors.memory_reserve.reset();
    if (rt.errors.saved_break_checking) machine.set_break_checking(true);
    write_console(rt, "\r\nOut of memory\r\n");
    return 0;
  }

  CodeAddress address{};
  try {
    try {
      init_string_store(rt.strings);
      body(rt);
      end_program(rt);
    } catch (const std::bad_alloc&) {
      // The service call that was running keeps its site while the failure
      // travels here.
      rt.errors.memory_reserve.reset();
      raise_error(rt, RunError::OutOfMemory, rt.errors.site);
    }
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
