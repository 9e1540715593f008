// Errors and endings: the single failure path, the message texts, the
// report's location, and the orderly ends. Neither call returns: each
// unwinds to the program's entry, which writes the report, closes every file
// and ends the program.
#pragma once

#include "runtime/errors/call_site.h"
#include "runtime/errors/run_error.h"

namespace mirdax::runtime {

struct Runtime;

[[noreturn]] void raise_error(Runtime& rt, RunError error, Site site = Site::current());
[[noreturn]] void end_program(Runtime& rt, Site site = Site::current());

}  // namespace mirdax::runtime
