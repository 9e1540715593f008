// The selection pass over arbitrary project-list bytes: the entries searched,
// in order and under which name, and the error that ends the pass, against
// the model. Every entry that reaches the disk opens one file that holds a
// single hit, so the log names each entry searched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "runtime/files/files.h"
#include "runtime/names/names.h"
#include "search/select_sources.h"

namespace mirdax::fuzz {
namespace {

using runtime::OpenMode;

// Once steering, every open goes to the one source file, and its name is
// kept.
class SourceSteering : public ForwardingMachine {
 public:
  using ForwardingMachine::ForwardingMachine;
  platform::DosResult open(std::string_view full_name, platform::Access access) override {
    if (!steering) return ForwardingMachine::open(full_name, access);
    opened.emplace_back(full_name);
    return ForwardingMachine::open("C:\\WORK\\SOURCE.DAT", access);
  }
  bool steering = false;
  std::vector<std::string> opened;
};

// What opening `name` as a source gives when it is a device or a refused
// name: the error that ends the pass there.
std::optional<int> error_at(const std::string& name) {
  ModelName resolved = model_resolve(name, "WORK");
  if (resolved.error != 0) return resolved.error;
  if (resolved.device.empty()) return std::nullopt;
  // Every device word ends the pass; which error is the device's own
  // matter, so it is taken from the run time on a fresh machine.
  platform::sim::SimMachine machine;
  machine.set_current_directory("C:\\WORK");
  runtime::Runtime rt(machine);
  start_runtime(rt);
  std::optional<runtime::RunError> error = error_of([&] {
    runtime::open_file(rt, runtime::make_result(rt, name), 2, OpenMode::Input);
    runtime::at_end(rt, 2);
  });
  check(error.has_value(), "device entry opens and reads: " + shown(name));
  return static_cast<int>(*error);
}

}  // namespace
}  // namespace mirdax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirdax;
  using namespace mirdax::fuzz;
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = test_support::lines_by_the_rules(list);
  if (lines.size() > 32767) return 0;

  // The model: the log lines and the error, if any, that ends the pass.
  std::string expected_log;
  std::vector<std::string> expected_opens;
  std::optional<int> expected_error;
  for (const std::string& entry : model_entries(lines)) {
    expected_error = error_at(entry);
    if (expected_error) break;
    expected_opens.push_back(model_resolve(entry, "WORK").full_name);
    expected_log += "Found \"x\" in: " + entry + "(1)\r\n";
  }

  platform::sim::SimMachine sim;
  sim.set_current_directory("C:\\WORK");
  sim.redirect_output();
  sim.add_file("C:\\WORK\\PROGS.SRC", list);
  sim.add_file("C:\\WORK\\SOURCE.DAT", "x\r\n");
  SourceSteering machine(sim);
  runtime::Runtime rt(machine);
  start_runtime(rt);
  rt.errors.output_redirected = true;
  search::SearchState st;
  std::optional<runtime::RunError> error = error_of([&] {
    runtime::open_file(rt, "mirdax.txt", search::log_file, OpenMode::Output);
    runtime::open_file(rt, "progs.src", search::list_file, OpenMode::Input);
    runtime::assign(rt, st.search_text, "x");
    st.list_count = static_cast<int16_t>(lines.size());
    machine.steering = true;
    search::select_sources(rt, st);
  });
  machine.steering = false;
  check(!error_of([&] { runtime::close_all(rt); }), "closing failed");

  std::optional<int> got_error;
  if (error) got_error = static_cast<int>(*error);
  check(got_error == expected_error, "error " + std::to_string(got_error.value_or(0)) + ", model " +
                                         std::to_string(expected_error.value_or(0)));
  const std::string log = sim.file("C:\\WORK\\MIRDAX.TXT").value_or("(none)");
  check(log == expected_log, "log\n" + shown(log) + "\nmodel\n" + shown(expected_log));
  check(machine.opened == expected_opens, "the files opened differ from the model's");
  check(sim.open_handles() == 0, "a handle is left open");
  return 0;
}
