// What the fuzz targets share: a run time over a simulated machine, set up as
// start-up sets it up; a machine that passes every call on to another, for
// targets that watch or steer some calls; and the way a broken property is
// reported (an abort, which the fuzzer keeps as a crash).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/sim_machine.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::fuzz {

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  std::abort();
}

inline void check(bool holds, const std::string& what) {
  if (!holds) broken(what);
}

// Bytes shown so that control bytes can be read in a report.
std::string shown(std::string_view bytes);

// The error a call raises, or nothing when it returns.
inline std::optional<runtime::RunError> error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const runtime::RunFailure& failure) {
    return failure.error;
  }
  return std::nullopt;
}

// Passes every call on to `inner`.
class ForwardingMachine : public platform::Machine {
 public:
  explicit ForwardingMachine(platform::Machine& inner) : inner_(inner) {}
  platform::DosVersion version() override { return inner_.version(); }
  uint8_t current_drive() override { return inner_.current_drive(); }
  platform::DosResult current_directory(uint8_t drive, std::string& directory) override {
    return inner_.current_directory(drive, directory);
  }
  platform::DosResult open(std::string_view full_name, platform::Access access) override {
    return inner_.open(full_name, access);
  }
  platform::DosResult create(std::string_view full_name) override {
    return inner_.create(full_name);
  }
  platform::DosResult close(uint16_t handle) override { return inner_.close(handle); }
  platform::DosResult read(uint16_t handle, std::span<uint8_t> buffer) override {
    return inner_.read(handle, buffer);
  }
  platform::DosResult write(uint16_t handle, std::span<const uint8_t> bytes) override {
    return inner_.write(handle, bytes);
  }
  std::span<const uint8_t> lend_blocks(uint16_t handle) override {
    return inner_.lend_blocks(handle);
  }
  void consume_blocks(uint16_t handle, size_t count) override {
    inner_.consume_blocks(handle, count);
  }
  void write_standard_output(std::span<const uint8_t> bytes) override {
    inner_.write_standard_output(bytes);
  }
  platform::DosResult seek(uint16_t handle, int32_t offset, platform::SeekFrom from) override {
    return inner_.seek(handle, offset, from);
  }
  platform::DosResult device_info(uint16_t handle) override { return inner_.device_info(handle); }
  platform::DosResult set_raw_mode(uint16_t handle) override { return inner_.set_raw_mode(handle); }
  uint16_t extended_error() override { return inner_.extended_error(); }
  void disk_reset() override { inner_.disk_reset(); }
  void console_output(uint8_t byte) override { inner_.console_output(byte); }
  void flush_typeahead() override { inner_.flush_typeahead(); }
  bool break_checking() override { return inner_.break_checking(); }
  void set_break_checking(bool on) override { inner_.set_break_checking(on); }
  platform::VideoMode video_mode() override { return inner_.video_mode(); }
  void write_cell(int row, int column, uint8_t byte, uint8_t attribute) override {
    inner_.write_cell(row, column, byte, attribute);
  }
  void write_run(int row, int column, std::span<const uint8_t> bytes, uint8_t attribute) override {
    inner_.write_run(row, column, bytes, attribute);
  }
  void scroll_up(int top, int bottom, int lines, uint8_t attribute) override {
    inner_.scroll_up(top, bottom, lines, attribute);
  }
  void set_cursor(int row, int column) override { inner_.set_cursor(row, column); }
  void set_cursor_shape(platform::CursorShape shape) override { inner_.set_cursor_shape(shape); }
  bool enhanced_keyboard() override { return inner_.enhanced_keyboard(); }
  std::optional<platform::Key> peek_key(bool enhanced_functions) override {
    return inner_.peek_key(enhanced_functions);
  }
  platform::Key read_key(bool enhanced_functions) override {
    return inner_.read_key(enhanced_functions);
  }
  const std::atomic<int>& stop_request() override { return inner_.stop_request(); }

 private:
  platform::Machine& inner_;
};

// A run time on `machine`, its string store ready and its version read.
inline void start_runtime(runtime::Runtime& rt) {
  runtime::init_string_store(rt.strings);
  rt.dos_version = rt.machine.version();
}

}  // namespace mirdax::fuzz
