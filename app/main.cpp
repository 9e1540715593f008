// mirdax: asks for a search text and searches the source files that the
// project list "progs.src" in the current directory names.
#include "app/command_line.h"
#include "platform/host/host_machine.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"

int main(int argc, char** argv) {
  if (mirdax::app::answer_help_or_version(argc, argv)) return 0;
  mirdax::platform::host::HostMachine machine;
  return mirdax::runtime::run_program(machine, mirdax::search::search_cycle);
}
