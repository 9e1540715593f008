// The failure path: raising an error, asking to end, and the break ending.
#include "runtime/errors/failure.h"

#include <string_view>

#include "runtime/errors/errors.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

// Each throw here takes its address from the recorded site before unwinding starts, so the report
// names the outermost service call.
CodeAddress current_address(const Runtime& rt) {
  return address_of(rt.errors.site);
}

void raise_error(Runtime& rt, RunError error, Site site) {
  // At depth zero this guard records `site` for the address below; inside a running service the
  // outer site stays.
  ServiceCall call(rt, site);
  throw RunFailure{error, current_address(rt)};
}

void end_program(Runtime& rt, Site site) {
  ServiceCall call(rt, site);
  throw ProgramEnd{EndKind::Normal, current_address(rt)};
}

void break_ending(Runtime& rt) {
  rt.machine.flush_typeahead();
  // Makes run_ending count this as a failed end even without a last_error.
  rt.errors.break_mark = true;
  for (char c : std::string_view("*Break*")) rt.machine.console_output(static_cast<uint8_t>(c));
  throw ProgramEnd{EndKind::Break, current_address(rt)};
}

}  // namespace mirdax::runtime
