// State of the failure path: the error that ends the program, the console
// flags, and the site of the tool's service call that is running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/errors/call_site.h"
#include "runtime/errors/run_error.h"

namespace mirdax::runtime {

inline constexpr char module_name[] = "MIRDAX  ";  // eight characters

struct ErrorState {
  std::optional<RunError> last_error;
  bool break_mark = false;
  bool input_redirected = false;
  bool output_redirected = false;
  bool saved_break_checking = false;  // the system's setting, put back at the end
  bool stopped = false;               // ending because of a stop request
  bool ending = false;                // the ending sequence runs
  // Memory held back from the start, given back when an allocation fails,
  // so that closing the files and writing the report find room.
  std::unique_ptr<std::byte[]> memory_reserve;
  int service_depth = 0;  // run-time services running for the tool
  Site site{};            // the outermost one's call site
};

}  // namespace mirdax::runtime
