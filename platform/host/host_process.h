// The process around the host machine, before the machine is made.
#pragma once

namespace mirdax::platform::host {

// Opens every standard handle (0, 1, 2) that the program was started with
// closed on the null device, so that no descriptor the program makes itself
// becomes one: a closed standard input then reads as input that has run out,
// and a closed output takes everything. The first act of the program.
void open_missing_standard_handles();

// The start-up failure "Out of memory" when not even the machine could be
// made: its text straight to standard output; the exit status.
int report_startup_out_of_memory();

}  // namespace mirdax::platform::host
