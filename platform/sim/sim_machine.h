// A simulated PC for tests: drives, directories and files held as bytes in
// memory, standard input and output as byte buffers, a scripted keyboard, a
// video memory and cursor to read back, a settable DOS version, and hooks
// that make a chosen call fail the way DOS or the hardware can fail.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/sim/sim_names.h"

namespace mirdax::platform::sim {

// The DOS calls a fault can be injected into.
enum class Call : uint8_t { Open, Create, Close, Read, Write, Seek, DeviceInfo, SetRawMode };

// One injected fault. It strikes the `nth` matching call (1 for the first),
// or every matching call when `nth` is 0. A call matches when its kind is
// `call` and, if `path` is not empty, the file it concerns has a full name
// that ends with `path` (compared ignoring letter case, "/" taken as "\").
// The standard handles have no name: only an empty `path` matches them.
//
// A call of a handle that is not open fails before any fault is looked at;
// an open or create is matched on the full name it would reach. The struck
// call does nothing else, except that a failing close still frees its handle
// (as DOS does) and a short write takes the first `short_count` bytes and
// reports that count as a success. A short count on any other call strikes
// nothing. Afterwards extended_error() reports `extended_error` when set,
// else `error`, else for a critical error the code DOS gives it (19 plus the
// notification code); a short write changes it only when `extended_error` is
// set. A stop fault strikes nothing: the call does its work, and the stop
// request (`stop_signal`) comes while it runs.
struct Fault {
  Call call = Call::Open;
  std::string path;
  int nth = 1;
  uint16_t error = dos_error::none;           // DOS error code to return
  std::optional<CriticalError> critical;      // or a critical error instead
  std::optional<uint32_t> short_count;        // or a write that takes only this many bytes
  uint16_t extended_error = dos_error::none;  // what extended_error() reports afterwards
  int stop_signal = 0;                        // or a stop request during the call

  // Ready-made faults of each kind (designated initializers that leave
  // members out do not pass the build's warnings).
  static Fault failing(Call call, std::string path, uint16_t error, int nth = 1,
                       uint16_t extended_error = dos_error::none) {
    Fault fault = at(call, std::move(path), nth);
    fault.error = error;
    fault.extended_error = extended_error;
    return fault;
  }
  static Fault interrupting(Call call, std::string path, CriticalError critical, int nth = 1) {
    Fault fault = at(call, std::move(path), nth);
    fault.critical = critical;
    return fault;
  }
  static Fault stopping(Call call, std::string path, int signal, int nth = 1) {
    Fault fault = at(call, std::move(path), nth);
    fault.stop_signal = signal;
    return fault;
  }
  static Fault short_write(std::string path, uint32_t count, int nth = 1) {
    Fault fault = at(Call::Write, std::move(path), nth);
    fault.short_count = count;
    return fault;
  }

 private:
  // The call it strikes, and nothing yet of how.
  static Fault at(Call call, std::string path, int nth) {
    Fault fault;
    fault.call = call;
    fault.path = std::move(path);
    fault.nth = nth;
    return fault;
  }
};

class SimMachine final : public Machine {
 public:
  // A machine with DOS 6.22, drive C: holding an empty root that is the
  // current directory, an 80 x 25 screen, an enhanced keyboard, and standard
  // input and output both the console.
  SimMachine();

  // --- set-up and read-back for tests ----------------------------------------
  // Names here are DOS names like those the machine is handed, case and
  // separator free; one without a drive or without a leading "\" is taken
  // from the current directory, as DOS would take it.
  void set_version(uint8_t major, uint8_t minor);
  // Drives other than C: (letters A to Z); each starts with an empty root.
  void add_drive(char letter);
  // `path` is a full DOS name such as "C:\WORK" (case does not matter);
  // missing directories on the way are made too.
  void add_directory(std::string_view path);
  // Makes or replaces the file, and the directories on the way to it.
  void add_file(std::string_view path, std::string_view bytes);
  void remove_file(std::string_view path);
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> file(std::string_view path) const;
  // Names of the files in a directory, as stored (upper case), sorted.
  std::vector<std::string> files_in(std::string_view directory) const;
  // "C:\WORK"; the directory is made when missing, and its drive becomes
  // the current drive.
  void set_current_directory(std::string_view path);

  // Standard input redirected from these bytes (not the console).
  void redirect_input(std::string_view bytes);
  // Standard output redirected into a buffer (not the console).
  void redirect_output();
  // Everything that reached standard output while it was redirected.
  const std::string& output() const { return output_; }
  // Everything direct console output sent while standard output was the
  // console (it also appears on the screen).
  const std::string& console_text() const { return console_text_; }

  void set_video_mode(int columns, int rows);
  void set_enhanced_keyboard(bool enhanced);
  // Keys waiting in the type-ahead, in order. type() queues the keys of
  // plain characters (CR as Enter, 8 as Backspace, 3 as Ctrl-C, 27 as Esc).
  void type(std::string_view characters);
  void press(Key key);
  size_t keys_waiting() const { return keys_.size(); }
  // Reading a key with none waiting: the keyboard is empty forever, so the
  // simulated user presses Ctrl-Break. Counted here.
  int keyboard_starved() const { return keyboard_starved_; }

  // Screen read-back, rows and columns from 0.
  std::string row_text(int row) const;  // the row's bytes
  std::string screen_text() const;      // all rows, trailing blanks cut, joined by '\n'
  uint8_t attribute_at(int row, int column) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  int bells() const { return bells_; }
  int run_writes() const { return run_writes_; }  // write_run calls made

  // The most blocks lend_blocks lends at once (128, as a 64 KiB read-ahead
  // holds); tests set small windows to make the window's edges frequent.
  void set_lend_window(size_t blocks) { lend_window_ = blocks; }
  // Reads of a disk file stop short at every multiple of `bytes` of its
  // position, as files of /proc read a page at a time; 0, the start: never.
  void set_read_stride(size_t bytes) { read_stride_ = bytes; }

  void inject(Fault fault);
  // A stop request (the signal's number) that comes while a key is waited
  // for with none in the type-ahead: that wait then ends with Ctrl-Break, as
  // the host's wait does. (A stop during another call is a stop fault.)
  void request_stop_at_key_wait(int signal) { stop_at_key_wait_ = signal; }
  // How many calls of a kind were made (for tests of buffering).
  int calls(Call call) const;
  // Byte counts asked by the writes made to handles of this file, in order,
  // 0 for a cutting write, and counted whether or not the write succeeded.
  std::vector<size_t> writes_to(std::string_view path) const;
  // File handles open (5 to 19), not counting standard input and output.
  size_t open_handles() const;

  // --- the machine -------------------------------------------------------------
  // A missing file is file_not_found; a missing directory on the way, a file
  // used as a directory or an unknown drive is path_not_found; a directory is
  // access_denied. NUL, CON, AUX and PRN, with any extension, are character
  // devices in every directory that exists: NUL reads nothing and takes every
  // write, CON reads the character codes of the keys waiting (nothing when
  // none waits) and writes the screen by teletype, AUX and PRN are not ready.
  // File handles are the lowest free from 5 to 19. Redirected standard output
  // only appends; a seek on it reports its length.
  DosVersion version() override;
  uint8_t current_drive() override;
  DosResult current_directory(uint8_t drive, std::string& directory) override;
  DosResult open(std::string_view full_name, Access access) override;
  DosResult create(std::string_view full_name) override;
  DosResult close(uint16_t handle) override;
  DosResult read(uint16_t handle, std::span<uint8_t> buffer) override;
  DosResult write(uint16_t handle, std::span<const uint8_t> bytes) override;
  // Lends the whole blocks from the position, up to the lend window, and
  // none that an injected read fault would strike; consuming blocks makes
  // the reads they stand for, faults and call counts included.
  std::span<const uint8_t> lend_blocks(uint16_t handle) override;
  void consume_blocks(uint16_t handle, size_t count) override;
  // One write of one byte for each byte.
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
  const std::atomic<int>& stop_request() override;

  int disk_resets() const { return disk_resets_; }

 private:
  struct OpenFile {
    std::string path;  // canonical full name of the file or of the device
    names::Device device = names::Device::none;
    bool raw = false;
    uint32_t position = 0;
    Access access = Access::Read;
  };
  // What a full name leads to: an error, a device, or a file.
  struct Lookup {
    uint16_t error = dos_error::none;
    std::string path;  // canonical full name, as far as it could be made
    names::Device device = names::Device::none;
  };
  // Internals are the implementation's own; see sim_machine.cpp.
  struct FaultState {
    Fault fault;
    int seen = 0;
  };
  std::optional<DosResult> fault_for(Call call, std::string_view path);

  // Names (sim_machine.cpp).
  std::optional<names::SplitName> split(std::string_view path) const;
  std::string canonical(std::string_view path) const;
  bool directory_exists(const std::string& canonical_path) const;
  Lookup look_up(std::string_view full_name) const;
  void make_directories(const names::SplitName& name);
  DosResult fail(uint16_t error);
  DosResult interrupt(CriticalError error);

  // File services (sim_files.cpp).
  uint16_t lowest_free_handle() const;  // 0 when every handle is taken
  DosResult open_handle(const Lookup& target, Access access);
  DosResult read_standard(uint16_t handle, std::span<uint8_t> buffer);
  DosResult write_standard(uint16_t handle, std::span<const uint8_t> bytes);
  DosResult read_device(OpenFile& file, std::span<uint8_t> buffer);
  DosResult write_device(OpenFile& file, std::span<const uint8_t> bytes);
  DosResult read_file(OpenFile& file, std::span<uint8_t> buffer);
  DosResult write_file(OpenFile& file, std::span<const uint8_t> bytes);
  uint32_t read_console(std::span<uint8_t> buffer);

  // Screen (sim_screen.cpp).
  bool on_screen(int row, int column) const;
  size_t cell(int row, int column) const;
  void teletype(uint8_t byte);
  void line_feed();

  DosVersion version_{6, 22};
  std::set<char> drives_{'C'};
  std::set<std::string> directories_;
  std::map<std::string, std::string> files_;
  std::string current_directory_;  // canonical, e.g. "C:\WORK" or "C:"
  std::map<uint16_t, OpenFile> handles_;
  uint16_t extended_error_ = 0;
  bool break_checking_ = true;
  std::vector<FaultState> faults_;
  std::map<Call, int> call_counts_;
  std::map<std::string, std::vector<size_t>> writes_;
  size_t lend_window_ = 128;
  size_t read_stride_ = 0;

  static constexpr size_t output_room = 16 * 1024;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  bool input_raw_ = false;   // raw bit of standard input while it is the console
  bool output_raw_ = false;  // raw bit of standard output while it is the console
  std::string input_;
  size_t input_position_ = 0;
  std::string output_;
  std::string console_text_;

  VideoMode mode_{};
  std::vector<uint8_t> cells_;       // rows * columns bytes
  std::vector<uint8_t> attributes_;  // rows * columns attributes
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  CursorShape cursor_shape_ = CursorShape::Underline;
  int bells_ = 0;
  int run_writes_ = 0;
  int disk_resets_ = 0;

  bool enhanced_ = true;
  std::deque<Key> keys_;
  int keyboard_starved_ = 0;
  // A copy of the machine (tests copy a prepared one) takes the request as
  // it stands.
  struct StopWord {
    std::atomic<int> word{0};
    StopWord() = default;
    StopWord(const StopWord& other) : word(other.word.load()) {}
    StopWord& operator=(const StopWord& other) {
      word = other.word.load();
      return *this;
    }
    StopWord& operator=(int signal) {
      word = signal;
      return *this;
    }
  };
  StopWord stop_signal_;
  int stop_at_key_wait_ = 0;
};

}  // namespace mirdax::platform::sim
