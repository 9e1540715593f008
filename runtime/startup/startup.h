// The program's entry: starts the run time on a machine, runs the program
// body (the search cycle) and ends it, returning the exit status.
#pragma once

#include "platform/machine.h"

namespace mirdax::runtime {

struct Runtime;

using ProgramBody = void (*)(Runtime& rt);

int run_program(platform::Machine& machine, ProgramBody body);

}  // namespace mirdax::runtime
