// Run-time private: the texts of the failure path and the ending sequence.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/errors/call_site.h"
#include "runtime/errors/run_error.h"

namespace mirdax::runtime {

struct Runtime;

// Writes through direct console output, one byte at a time.
void write_console(Runtime& rt, std::string_view text);

// CR LF, the message, " in module MIRDAX   at address SSSS:OOOO", CR LF.
void write_error_report(Runtime& rt, RunError error, CodeAddress address);

// Closes every file (reporting a failure at `address` and going on with the
// rest), shows the closing pause when it is due, and puts back what start-up
// changed. Returns the exit status. After a stop request there is no pause.
int run_ending(Runtime& rt, CodeAddress address);

}  // namespace mirdax::runtime
