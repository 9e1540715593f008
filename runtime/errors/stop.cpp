#include "runtime/errors/stop.h"

namespace mirdax::runtime {

// Nothing asks for a stop yet; the signal ending answers here.
void check_stop(Runtime&) {}

}  // namespace mirdax::runtime
