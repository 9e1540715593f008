// The machine that MIRDAX runs on: what the run time needs of MS-DOS and of
// the PC BIOS, as one interface. Every call answers the way DOS answers: a DOS
// error code, or a critical-error notification that interrupted the call.
// Nothing here throws and nothing here reports errno, with one exception: a
// failed allocation leaves the call as std::bad_alloc, at once, with the
// machine still sound (what the call was doing is abandoned, as a critical
// error abandons it) and its open handles still usable, so that the run time
// can close its files and end with its own out-of-memory failure.
//
// Two machines implement it: the host machine on Linux (platform/host) and a
// simulated machine for tests (platform/sim).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirdax::platform {

// DOS error codes, as DOS returns them from its file services and as the
// extended-error call reports them.
namespace dos_error {
inline constexpr uint16_t none = 0;
inline constexpr uint16_t invalid_function = 1;
inline constexpr uint16_t file_not_found = 2;
inline constexpr uint16_t path_not_found = 3;
inline constexpr uint16_t too_many_open_files = 4;
inline constexpr uint16_t access_denied = 5;
inline constexpr uint16_t invalid_handle = 6;
inline constexpr uint16_t invalid_access = 12;
inline constexpr uint16_t invalid_drive = 15;
inline constexpr uint16_t sharing_violation = 32;
inline constexpr uint16_t lock_violation = 33;
inline constexpr uint16_t cannot_make_entry = 82;
}  // namespace dos_error

// Codes of the critical-error notification.
namespace critical_code {
inline constexpr uint8_t write_protected = 0;
inline constexpr uint8_t unknown_unit = 1;
inline constexpr uint8_t not_ready = 2;
inline constexpr uint8_t unknown_media = 7;
inline constexpr uint8_t out_of_paper = 9;
inline constexpr uint8_t write_fault = 10;
inline constexpr uint8_t general_failure = 12;
}  // namespace critical_code

// A critical-error notification: DOS abandoned the call it was making.
struct CriticalError {
  uint8_t code = 0;
  bool char_device = false;  // the failing unit is a character device, not a disk
};

// The outcome of one DOS call. `value` is the handle, byte count or file
// position the call delivers; it is only meaningful when ok().
struct DosResult {
  uint16_t error = dos_error::none;
  std::optional<CriticalError> critical;
  uint32_t value = 0;

  bool ok() const { return error == dos_error::none && !critical; }
  static DosResult success(uint32_t v = 0) { return DosResult{dos_error::none, std::nullopt, v}; }
  static DosResult failure(uint16_t code) { return DosResult{code, std::nullopt, 0}; }
  static DosResult interrupted(CriticalError e) { return DosResult{dos_error::none, e, 0}; }
};

struct DosVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
};

// Access of an opened file, as DOS codes it in the open call.
enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

enum class SeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };

// Bits of the device information word of a handle.
namespace device_bits {
inline constexpr uint16_t console_input = 0x01;
inline constexpr uint16_t console_output = 0x02;
inline constexpr uint16_t null_device = 0x04;
inline constexpr uint16_t raw_mode = 0x20;
inline constexpr uint16_t char_device = 0x80;
}  // namespace device_bits

// The blocks a disk file is read in when a caller asks the machine to lend
// them rather than copy them.
inline constexpr size_t lent_block_size = 512;

// The two standard handles that every program starts with.
inline constexpr uint16_t standard_input = 0;
inline constexpr uint16_t standard_output = 1;

// The video mode in force: its size in character cells.
struct VideoMode {
  int columns = 80;
  int rows = 25;
};

enum class CursorShape : uint8_t { Hidden, Underline, LowerHalf };

// One key from the BIOS keyboard service: character code and scan code.
// Ctrl-Break arrives as 0/0. An extended key read through the enhanced
// functions may carry the character code 0xE0.
struct Key {
  uint8_t char_code = 0;
  uint8_t scan_code = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // --- MS-DOS (interrupt 21h) ---------------------------------------------
  virtual DosVersion version() = 0;

  // Current drive, 0 for A:, 2 for C:.
  virtual uint8_t current_drive() = 0;
  // Current directory of a drive (0 for A:), without drive, leading or
  // trailing backslash: "" for the root, "WORK\SUB" below it. Fails with
  // invalid_drive for a drive that does not exist.
  virtual DosResult current_directory(uint8_t drive, std::string& directory) = 0;

  // `full_name` is a drive, a colon and a path from the root, in upper case,
  // with "\" or "/" between components. The value is the new handle.
  virtual DosResult open(std::string_view full_name, Access access) = 0;
  virtual DosResult create(std::string_view full_name) = 0;
  virtual DosResult close(uint16_t handle) = 0;
  // The value is the count of bytes read; 0 at the end of the file. Fewer
  // than asked is not the end: a file may read short before it (as files of
  // /proc do) and may grow while it is read.
  virtual DosResult read(uint16_t handle, std::span<uint8_t> buffer) = 0;
  // The value is the count written; fewer than asked means the medium is
  // full. Writing no bytes cuts the file at its current position.
  virtual DosResult write(uint16_t handle, std::span<const uint8_t> bytes) = 0;
  // Reading without a second copy. The whole blocks of lent_block_size
  // bytes that the machine already holds for the file from its position on,
  // each of which a read of lent_block_size bytes would deliver whole and
  // without failure; fewer, or none, when it holds fewer. The machine may
  // first fetch more of the file into what it holds, as those reads would;
  // no read is made and the position stays. The view is valid until the
  // next call on the handle. A handle that is not a readable disk file lends
  // nothing.
  virtual std::span<const uint8_t> lend_blocks(uint16_t handle) = 0;
  // The same as `count` reads of lent_block_size bytes whose bytes are not
  // wanted; `count` is at most the number of blocks just lent.
  virtual void consume_blocks(uint16_t handle, size_t count) = 0;
  // The same as one write of one byte to standard output for each byte, in
  // order, with the outcomes unread.
  virtual void write_standard_output(std::span<const uint8_t> bytes) = 0;
  // The value is the new position.
  virtual DosResult seek(uint16_t handle, int32_t offset, SeekFrom from) = 0;
  // The value is the device information word (device_bits).
  virtual DosResult device_info(uint16_t handle) = 0;
  // Switches a character device to raw mode.
  virtual DosResult set_raw_mode(uint16_t handle) = 0;
  // The extended error of the last failed call (DOS 3.0 and later).
  virtual uint16_t extended_error() = 0;
  virtual void disk_reset() = 0;

  // Direct console output: one byte to standard output, without any test
  // for Ctrl-C. On the console it appears at the cursor, as the BIOS
  // teletype shows it (CR, LF, backspace and the bell, byte 7, act).
  virtual void console_output(uint8_t byte) = 0;
  // Empties the keyboard's type-ahead.
  virtual void flush_typeahead() = 0;

  virtual bool break_checking() = 0;
  virtual void set_break_checking(bool on) = 0;

  // --- PC BIOS video (interrupt 10h) ----------------------------------------
  // Rows and columns are counted from 0 here.
  virtual VideoMode video_mode() = 0;
  virtual void write_cell(int row, int column, uint8_t byte, uint8_t attribute) = 0;
  // A run of bytes into one row, straight into display memory; the BIOS
  // cursor ends after the run. The run never passes the end of the row.
  virtual void write_run(int row, int column, std::span<const uint8_t> bytes,
                         uint8_t attribute) = 0;
  // Scrolls rows top..bottom (inclusive, full width) up by `lines`, blank rows
  // coming in with `attribute`; 0 lines blanks the whole block.
  virtual void scroll_up(int top, int bottom, int lines, uint8_t attribute) = 0;
  virtual void set_cursor(int row, int column) = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;

  // --- PC BIOS keyboard (interrupt 16h) -------------------------------------
  // True when the BIOS data show an enhanced keyboard.
  virtual bool enhanced_keyboard() = 0;
  // The next key without taking it, or nothing when no key waits.
  virtual std::optional<Key> peek_key(bool enhanced_functions) = 0;
  // Takes the next key, waiting for one.
  virtual Key read_key(bool enhanced_functions) = 0;

  // --- Requests to stop -----------------------------------------------------
  // Someone outside asked the program to end (on the host: SIGTERM, SIGHUP
  // or SIGQUIT). The word where the request shows: the number of its
  // signal, 0 while none came; it stays once it came. The same word for the
  // machine's whole life, so the run time reads it at every service without
  // a call.
  // A wait for a key or for a character device's byte ends early when a
  // request comes: read_key then gives Ctrl-Break and read gives 0 bytes,
  // which the run time never takes at their word, as it asks again after
  // every such call. The machine itself ends nothing: the run time ends in
  // order, and the machine, when it is put away afterwards, leaves the
  // terminal without waiting on it.
  virtual const std::atomic<int>& stop_request() = 0;
};

}  // namespace mirdax::platform
