// The host machine: MS-DOS and the PC BIOS as seen on Linux. The file
// services come from the DOS view of the host file system, the screen and
// keyboard from the controlling terminal.
#pragma once

#include <memory>

#include "platform/host/fs/host_file_system.h"
#include "platform/host/term/host_terminal.h"
#include "platform/machine.h"

namespace mirdax::platform::host {

// Forwards each call to one of two parts, the file system or the terminal, and adds the few steps
// that need both. It hands itself to files_ as a private ConsoleDevice, so byte traffic on CON
// comes back from the file system and ends at terminal_. A key read first flushes standard output
// and has files_ write out what it holds, and file reads give the screen a chance to be drawn.
// What standard output is gets asked once, in the constructor.
class HostMachine final : public Machine, private ConsoleDevice {
 public:
  HostMachine();
  ~HostMachine() override;

  DosVersion version() override;
  uint8_t current_drive() override;
  DosResult current_directory(uint8_t drive, std::string& directory) override;
  DosResult open(std::string_view full_name, Access access) override;
  DosResult create(std::string_view full_name) override;
  DosResult close(uint16_t handle) override;
  DosResult read(uint16_t handle, std::span<uint8_t> buffer) override;
  DosResult write(uint16_t handle, std::span<const uint8_t> bytes) override;
  std::span<const uint8_t> lend_blocks(uint16_t handle) override;
  void consume_blocks(uint16_t handle, size_t count) override;
  void write_standard_output(std::span<const uint8_t> bytes) override;
  DosResult seek(uint16_t handle, int32_t offset, SeekFrom from) override;
  DosResult device_info(uint16_t handle) override;
  DosResult set_raw_mode(uint16_t handle) override;
  uint16_t extended_error() override;
  void disk_reset() override;
  void console_output(uint8_t byte) override;
  void flush_typeahead() override;
  bool break_checking() override;
  void set_break_checking(bool on) override;
  VideoMode video_mode() override;
  void write_cell(int row, int column, uint8_t byte, uint8_t attribute) override;
  void write_run(int row, int column, std::span<const uint8_t> bytes, uint8_t attribute) override;
  void scroll_up(int top, int bottom, int lines, uint8_t attribute) override;
  void set_cursor(int row, int column) override;
  void set_cursor_shape(CursorShape shape) override;
  bool enhanced_keyboard() override;
  std::optional<Key> peek_key(bool enhanced_functions) override;
  Key read_key(bool enhanced_functions) override;
  // Gives the same atomic as the private stop_word, so callers of either see one stop state.
  const std::atomic<int>& stop_request() override;

 private:
  // The DOS device CON: keys in, the screen out.
  int read_byte() override;
  // Goes to the terminal whatever stdout_is_console_ says; console_output is the call that
  // chooses.
  void write_byte(uint8_t byte) override;
  bool wait_for_readable(int fd) override;
  const std::atomic<int>& stop_word() override;

  // Must stay declared before files_: members are destroyed in reverse order, so the terminal
  // outlives the file system that can call back into it.
  HostTerminal terminal_;
  HostFileSystem files_;
  bool stdout_is_console_ = false;
  bool break_checking_ = true;
};

}  // namespace mirdax::platform::host
