// A run time over a simulated machine, set up as start-up sets it up, with
// helpers that turn a raised error into a value a test can compare.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "runtime/errors/failure.h"
#include "runtime/files/files.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::test {

using platform::sim::Call;
using platform::sim::Fault;
using runtime::ByteString;
using runtime::OpenMode;
using runtime::RunError;

class FileFixture : public ::testing::Test {
 protected:
  FileFixture() { restart(); }

  // Start-up again after the machine's version was changed.
  void restart() {
    runtime::init_string_store(rt.strings);
    rt.dos_version = machine.version();
  }

  // The error a call raises, or nothing when it returns.
  static std::optional<RunError> error_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const runtime::RunFailure& failure) {
      return failure.error;
    }
    return std::nullopt;
  }

  // The bytes of a value; a result is released.
  std::string take(ByteString s) {
    std::string bytes(runtime::view_of(rt, s));
    runtime::release(rt, s);
    return bytes;
  }

  // Faults on the calls concerning a file whose full name ends with `path`
  // ("" for any file), striking the `nth` such call (0 for every one). The
  // argument order puts the extended error before `nth`, as most tests
  // give an extended error and few a count.
  static Fault failing(Call call, std::string path, uint16_t error, uint16_t extended = 0,
                       int nth = 1) {
    return Fault::failing(call, std::move(path), error, nth, extended);
  }
  static Fault critical(Call call, std::string path, uint8_t code, bool char_device = false,
                        uint16_t extended = 0) {
    Fault fault =
        Fault::interrupting(call, std::move(path), platform::CriticalError{code, char_device});
    fault.extended_error = extended;
    return fault;
  }
  static Fault short_write(std::string path, uint32_t count, int nth = 1) {
    return Fault::short_write(std::move(path), count, nth);
  }

  ByteString result(std::string_view bytes) { return runtime::make_result(rt, bytes); }

  void open(std::string_view name, runtime::FileNumber number, OpenMode mode) {
    runtime::open_file(rt, result(name), number, mode);
  }

  std::string read(runtime::FileNumber number) { return take(runtime::read_line(rt, number)); }

  // Every line of a file, read in the order of the source scan: the end
  // test first, then a read.
  std::vector<std::string> lines_of(std::string_view contents) {
    machine.add_file("C:\\LINES.TXT", contents);
    open("lines.txt", 1, OpenMode::Input);
    std::vector<std::string> lines;
    while (!runtime::at_end(rt, 1)) lines.push_back(read(1));
    runtime::close_file(rt, 1);
    return lines;
  }

  platform::sim::SimMachine machine;
  runtime::Runtime rt{machine};
};

}  // namespace mirdax::test
