// Stop requests: someone outside asked the program to end. The run time ends
// in order at the next point where that is safe: the start of the tool's
// next outermost service call, and at once at every wait for a key and every
// read of standard input or of a character device, which may wait without
// end. Never in the middle of a service, so never inside a line written.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace mirdax::runtime {

struct Runtime;

// Ends the program in order (closing every file, without the closing pause)
// when a stop request has come; otherwise does nothing. Does nothing once
// the ending runs, which then finishes on its own.
void check_stop(Runtime& rt);

// A wait for a key, and a read of standard input or of a character device:
// a stop request that came before or during the call ends the program
// before the key or the bytes are taken.
platform::Key read_key_unless_stopped(Runtime& rt, bool enhanced_functions);
platform::DosResult read_unless_stopped(Runtime& rt, uint16_t handle, std::span<uint8_t> buffer);

}  // namespace mirdax::runtime
