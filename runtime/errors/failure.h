// Run-time private: how a failure or an end travels to the program's entry,
// and the guard that keeps the site of the tool's outermost service call.
#pragma once

#include <cstdint>

#include "runtime/errors/call_site.h"
#include "runtime/errors/run_error.h"
#include "runtime/errors/stop.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

// Thrown by raise_error; caught by the entry (and by reply parsing, which
// shows the message and asks again).
struct RunFailure {
  RunError error;
  CodeAddress address;
};

enum class EndKind : uint8_t { Normal, Break, Stop };

// Thrown by end_program, by the break ending and by a stop request.
struct ProgramEnd {
  EndKind kind;
  CodeAddress address;
};

// Marks a run-time service as running for the tool. The first (outermost)
// guard records its site and is where a stop request ends the program;
// nested services leave both alone. Inline, since every service of every
// line read takes one.
class ServiceCall {
 public:
  ServiceCall(Runtime& rt, const Site& site) : rt_(rt) {
    if (rt_.errors.service_depth == 0) {
      rt_.errors.site = site;
      // The word is read here, so the usual call, with no request, costs no
      // call.
      if (rt_.stop_request.load(std::memory_order_relaxed) != 0) check_stop(rt_);
    }
    ++rt_.errors.service_depth;
  }
  ~ServiceCall() { --rt_.errors.service_depth; }
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;

 private:
  Runtime& rt_;
};

// The address of the tool's call that is running now.
CodeAddress current_address(const Runtime& rt);

// The break ending: the key read was Ctrl-C or Ctrl-Break.
[[noreturn]] void break_ending(Runtime& rt);

}  // namespace mirdax::runtime
