// A test-only replacement of the global allocation functions that runs the
// program out of memory on request: after `count` more allocations succeed,
// the memory in use then becomes the limit, so the next allocation fails
// and so does every later one that would pass the limit. Memory given back
// makes room again, as it does in a full heap. Linked only into the test
// executables that use it.
#pragma once

#include <cstddef>

namespace mirdax::test_support {

void fail_allocations_after(long count);
void stop_failing_allocations();
// Allocations that failed since the last arming.
long failed_allocations();
// Allocations made so far (counted whether or not armed).
long allocations_made();

}  // namespace mirdax::test_support
