// mirdax: asks for a search text and searches the source files that the
// project list "progs.src" in the current directory names.
#include <new>

#include "app/command_line.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_process.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"

int main(int argc, char** argv) {
  if (mirdax::app::answer_help_or_version(argc, argv)) return 0;
  mirdax::platform::host::open_missing_standard_handles();
  int status = 0;
  try {
    mirdax::platform::host::HostMachine machine;
    status = mirdax::runtime::run_program(machine, mirdax::search::search_cycle);
  } catch (const std::bad_alloc&) {
    // No room even for the machine: the start-up failure.
    status = mirdax::platform::host::report_startup_out_of_memory();
  }
  return mirdax::platform::host::exit_status_after_stop(status);
}
