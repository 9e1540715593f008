// Start-up and device failures: the program's entry starts the run time on a
// machine (version checks, break checking), runs the program body (the search
// cycle) and ends it, returning the exit status; the system's critical-error
// notifications and failed channel calls become RunErrors.
#pragma once

#include "platform/machine.h"

namespace mirdax::runtime {

struct Runtime;

using ProgramBody = void (*)(Runtime& rt);

int run_program(platform::Machine& machine, ProgramBody body);

}  // namespace mirdax::runtime
