// Arms the allocation hook of a test-only build of the program from its
// environment: MIRDAX_FAIL_ALLOCATIONS_AFTER=N runs it out of memory after N
// allocations; MIRDAX_REPORT_ALLOCATIONS=1 writes "allocations N" to
// standard error at the exit, so a test can choose N.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/allocation_hook.h"

namespace mirdax::test_support {
namespace {

struct ArmFromEnvironment {
  ArmFromEnvironment() {
    const char* after = std::getenv("MIRDAX_FAIL_ALLOCATIONS_AFTER");
    if (after != nullptr) fail_allocations_after(std::atol(after));
  }
  ~ArmFromEnvironment() {
    if (std::getenv("MIRDAX_REPORT_ALLOCATIONS") == nullptr) return;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "allocations %ld\n", allocations_made());
    if (length > 0 && write(STDERR_FILENO, line, static_cast<size_t>(length)) < 0) return;
  }
};

const ArmFromEnvironment arm;

}  // namespace
}  // namespace mirdax::test_support
