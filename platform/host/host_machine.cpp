// The host machine joins the host file system and the terminal, and routes
// the calls that concern both: direct console output goes onto the screen
// when standard output is the terminal, and into standard output otherwise.
#include "platform/host/host_machine.h"

#include <new>

namespace mirdax::platform::host {

HostMachine::HostMachine() : files_(*this) {
  DosResult info = files_.device_info(standard_output);
  stdout_is_console_ = info.ok() && (info.value & device_bits::console_output) != 0;
}

HostMachine::~HostMachine() {
  files_.flush_standard_output();
  // After a stop request the terminal draws its last screen itself, without
  // waiting on a terminal that may take nothing. A drawing that finds no
  // memory is left to the terminal's own ending, which copes with that.
  try {
    if (terminal_.stop_request() == 0) terminal_.present();
  } catch (const std::bad_alloc&) {
  }
}

// The host answers as a DOS recent enough for the extended error.
DosVersion HostMachine::version() {
  return DosVersion{6, 22};
}
uint8_t HostMachine::current_drive() {
  return files_.current_drive();
}
DosResult HostMachine::current_directory(uint8_t drive, std::string& directory) {
  return files_.current_directory(drive, directory);
}
DosResult HostMachine::open(std::string_view full_name, Access access) {
  return files_.open(full_name, access);
}
DosResult HostMachine::create(std::string_view full_name) {
  return files_.create(full_name);
}
DosResult HostMachine::close(uint16_t handle) {
  return files_.close(handle);
}
DosResult HostMachine::read(uint16_t handle, std::span<uint8_t> buffer) {
  // A long search reads without showing anything; the last lines shown must
  // still reach the terminal while it runs.
  if (handle == standard_input) {
    terminal_.present();
  } else {
    terminal_.present_if_due();
  }
  return files_.read(handle, buffer);
}
DosResult HostMachine::write(uint16_t handle, std::span<const uint8_t> bytes) {
  return files_.write(handle, bytes);
}
std::span<const uint8_t> HostMachine::lend_blocks(uint16_t handle) {
  terminal_.present_if_due();  // as a read would
  return files_.lend_blocks(handle);
}
void HostMachine::consume_blocks(uint16_t handle, size_t count) {
  files_.consume_blocks(handle, count);
}
void HostMachine::write_standard_output(std::span<const uint8_t> bytes) {
  files_.standard_output_text(bytes);
}
DosResult HostMachine::seek(uint16_t handle, int32_t offset, SeekFrom from) {
  return files_.seek(handle, offset, from);
}
DosResult HostMachine::device_info(uint16_t handle) {
  return files_.device_info(handle);
}
DosResult HostMachine::set_raw_mode(uint16_t handle) {
  return files_.set_raw_mode(handle);
}
uint16_t HostMachine::extended_error() {
  return files_.extended_error();
}
void HostMachine::disk_reset() {
  files_.disk_reset();
}

void HostMachine::console_output(uint8_t byte) {
  if (stdout_is_console_) {
    terminal_.teletype(byte);
  } else {
    uint8_t one[1] = {byte};
    files_.write(standard_output, one);
  }
}

void HostMachine::flush_typeahead() {
  terminal_.flush_typeahead();
}
bool HostMachine::break_checking() {
  return break_checking_;
}
void HostMachine::set_break_checking(bool on) {
  break_checking_ = on;
}

VideoMode HostMachine::video_mode() {
  return terminal_.video_mode();
}
void HostMachine::write_cell(int row, int column, uint8_t byte, uint8_t attribute) {
  terminal_.write_cell(row, column, byte, attribute);
}
void HostMachine::write_run(int row, int column, std::span<const uint8_t> bytes,
                            uint8_t attribute) {
  terminal_.write_run(row, column, bytes, attribute);
}
void HostMachine::scroll_up(int top, int bottom, int lines, uint8_t attribute) {
  terminal_.scroll_up(top, bottom, lines, attribute);
}
void HostMachine::set_cursor(int row, int column) {
  terminal_.set_cursor(row, column);
}
void HostMachine::set_cursor_shape(CursorShape shape) {
  terminal_.set_cursor_shape(shape);
}
bool HostMachine::enhanced_keyboard() {
  return terminal_.enhanced_keyboard();
}

std::optional<Key> HostMachine::peek_key(bool enhanced_functions) {
  return terminal_.peek_key(enhanced_functions);
}

Key HostMachine::read_key(bool enhanced_functions) {
  // Whatever went to standard output should be visible before the wait,
  // and whatever went to a disk file should be in it.
  files_.flush_standard_output();
  files_.write_out_before_wait();
  return terminal_.read_key(enhanced_functions);
}

const std::atomic<int>& HostMachine::stop_request() {
  return terminal_.stop_word();
}

// Without a terminal nobody can type: CON reads as empty rather than as an
// endless run of Ctrl-Break keys.
int HostMachine::read_byte() {
  if (!terminal_.has_terminal()) return -1;
  files_.write_out_before_wait();
  return terminal_.read_key(false).char_code;
}
void HostMachine::write_byte(uint8_t byte) {
  terminal_.teletype(byte);
}
bool HostMachine::wait_for_readable(int fd) {
  files_.write_out_before_wait();
  return terminal_.wait_for_readable(fd);
}
const std::atomic<int>& HostMachine::stop_word() {
  return terminal_.stop_word();
}

}  // namespace mirdax::platform::host
