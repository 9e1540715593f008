// mirdax: asks for a search text and searches the source files that the
// project list "progs.src" in the current directory names.
#include "platform/host/host_machine.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"

int main() {
  mirdax::platform::host::HostMachine machine;
  return mirdax::runtime::run_program(machine, mirdax::search::search_cycle);
}
