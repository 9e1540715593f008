#include "runtime/errors/stop.h"

#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

void check_stop(Runtime& rt) {
  if (rt.errors.ending || rt.stop_request.load(std::memory_order_relaxed) == 0) return;
  rt.errors.stopped = true;
  throw ProgramEnd{EndKind::Stop, current_address(rt)};
}

platform::Key read_key_unless_stopped(Runtime& rt, bool enhanced_functions) {
  check_stop(rt);
  platform::Key key = rt.machine.read_key(enhanced_functions);
  check_stop(rt);
  return key;
}

platform::DosResult read_unless_stopped(Runtime& rt, uint16_t handle, std::span<uint8_t> buffer) {
  check_stop(rt);
  platform::DosResult got = rt.machine.read(handle, buffer);
  check_stop(rt);
  return got;
}

}  // namespace mirdax::runtime
