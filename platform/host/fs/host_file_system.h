// The DOS file services on the Linux file system: drive C: is the host root,
// every host directory is seen through DOS short names, handles are DOS
// handles, and host failures come back as DOS outcomes. Standard input and
// output are handles 0 and 1; the DOS devices CON, NUL, AUX and PRN are
// reached by name in any directory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/fs/dos_names.h"
#include "platform/host/fs/host_fs_directory_views.h"
#include "platform/host/fs/host_fs_gather.h"
#include "platform/host/fs/host_fs_io.h"
#include "platform/host/fs/host_fs_name_walk.h"
#include "platform/machine.h"

namespace mirdax::platform::host {

// The DOS device CON as the host provides it: reads take a key's character
// code, writes show at the cursor. Its owner also waits for the other
// character devices and standard input when they have nothing yet, since it
// keeps the screen up to date and hears the signals meanwhile.
struct ConsoleDevice {
  virtual ~ConsoleDevice() = default;
  virtual int read_byte() = 0;  // -1 when there is none
  virtual void write_byte(uint8_t byte) = 0;
  // Waits until `fd` can be read; false when the wait was given up (a
  // request to stop came), and the read then delivers nothing.
  virtual bool wait_for_readable(int fd);
  // Set when a request to stop came; a read that waits gives up then.
  virtual const std::atomic<int>& stop_word();
};

class HostFileSystem {
 public:
  explicit HostFileSystem(ConsoleDevice& con,
                          WriteGathering gathering = write_gathering_by_default());
  ~HostFileSystem();
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  uint8_t current_drive();
  DosResult current_directory(uint8_t drive, std::string& directory);
  DosResult open(std::string_view full_name, Access access);
  DosResult create(std::string_view full_name);
  DosResult close(uint16_t handle);
  DosResult read(uint16_t handle, std::span<uint8_t> buffer);
  DosResult write(uint16_t handle, std::span<const uint8_t> bytes);
  std::span<const uint8_t> lend_blocks(uint16_t handle);
  void consume_blocks(uint16_t handle, size_t count);
  // As one write of one byte to standard output for each byte.
  void standard_output_text(std::span<const uint8_t> bytes);
  DosResult seek(uint16_t handle, int32_t offset, SeekFrom from);
  DosResult device_info(uint16_t handle);
  DosResult set_raw_mode(uint16_t handle);
  uint16_t extended_error();
  void disk_reset();
  // Hands the bytes waiting for standard output to the host.
  void flush_standard_output();
  // Writes out every file's gathered blocks before a wait (for a key, for a
  // device); a failure is reported by the next call on the file's handle.
  void write_out_before_wait();

 private:
  enum class Kind {
    StandardInput,   // host fd 0
    StandardOutput,  // host fd 1, written through `output_`
    DiskFile,        // a host file with a position: read ahead, positioned calls
    HostDevice,      // a host terminal, device, FIFO or socket opened by name
    Null,            // NUL
    Console,         // CON
    NoHardware,      // AUX, PRN: nothing answers
  };
  struct Handle {
    Kind kind = Kind::DiskFile;
    int fd = -1;
    Access access = Access::ReadWrite;
    bool raw = false;
    int64_t position = 0;  // DiskFile only
    ReadAhead ahead;       // DiskFile only
    // The host file, so that a write forgets only the read-ahead of the
    // handles on the same file (DiskFile only).
    dev_t device = 0;
    ino_t inode = 0;
    GatheredWrites gathered;  // DiskFile only
  };

  static constexpr size_t output_capacity = 16 * 1024;
  static constexpr uint16_t first_file_handle = 5;

  // Names are seen through the kept directory views and the kept DOS form
  // of the current directory while any file is open (within one search); a
  // call that names a file while none is open sees every directory afresh.
  bool any_file_open() const;
  void forget_names();
  void start_name_call();
  Handle* find(uint16_t handle);
  // The close of a handle taken out of the table; `written` is the outcome
  // of writing out what it gathered, returned when the close succeeds.
  DosResult close_handle(const Handle& handle, DosResult written);
  DosResult fail(DosResult outcome);
  DosResult add_handle(Handle handle);
  DosResult add_device(DosDevice device, Access access);
  DosResult open_host(const WalkedName& walked, int flags, Access access);
  // The host open of the walked entry, relative to `directory_fd` unless it
  // is -1; the descriptor, or -1 with errno set.
  int open_entry(const WalkedName& walked, int flags, int directory_fd);
  // `outcome`, or "path not found" when a missing file is missing because
  // its directory has gone.
  DosResult unless_directory_gone(DosResult outcome, const std::string& directory);
  bool is_char_device(const Handle& handle);
  void forget_read_ahead();
  void forget_read_ahead_of(const Handle& written);
  DosResult read_disk(Handle& handle, std::span<uint8_t> buffer);
  DosResult read_stream_handle(Handle& handle, std::span<uint8_t> buffer);
  DosResult write_disk(Handle& handle, std::span<const uint8_t> bytes);
  DosResult write_standard_output(std::span<const uint8_t> bytes);
  // False when the host refused some of the waiting bytes (they are dropped).
  bool flush_output();

  // Gathering disk files' write-outs (host_fs_gathering.cpp).
  // The outcome of a write taken into the gathered bytes, or nothing when
  // the bytes are to be written at once (the gathered ones are out then).
  std::optional<DosResult> gather(Handle& handle, std::span<const uint8_t> bytes);
  DosResult write_out_gathered(Handle& handle);
  // Before the file is read, sized or written through `accessed`: the
  // blocks gathered for it (through other handles only, when `writing`),
  // and a failure kept for `accessed` itself.
  DosResult write_out_before_access(Handle& accessed, bool writing = false);
  DosResult write_out_file(dev_t device, ino_t inode, const Handle* except);
  // Whether a read through `accessed` has blocks to write out first (or a
  // failure to report).
  bool waits_for_write_out(const Handle& accessed) const;
  void write_out_all_gathered(bool keep_failures);
  // At close: the last write-out and the reservation given back.
  DosResult finish_gathering(Handle& handle);
  // After a cut of the file through any handle: its reservations are gone.
  void forget_reservations_of(dev_t device, ino_t inode);
  // Gives back every reservation on `device` (all when `device` is 0); true
  // when there was one, so that a write that found no room may try again.
  bool give_back_reservations_on(dev_t device);
  // A file opened for writing that an earlier, killed run left reserved.
  void give_back_left_over(int fd, const struct stat& st, Access access);
  void hold(Handle& handle);
  void release_hold(const Handle& handle);

  ConsoleDevice& con_;
  DirectoryViews views_;
  std::optional<std::string> current_dos_directory_;
  std::map<uint16_t, Handle> handles_;
  // The place of the last disk file closed, kept for the next one opened.
  std::map<uint16_t, Handle>::node_type spare_handle_;
  // Handle 1 while it is the one made at the start, the program's standard
  // output, which every screen line of redirected output goes to.
  Handle* standard_output_handle_ = nullptr;
  // The bytes waiting for standard output, in room made once.
  std::unique_ptr<uint8_t[]> output_ = std::make_unique_for_overwrite<uint8_t[]>(output_capacity);
  size_t output_waiting_ = 0;
  uint16_t extended_error_ = dos_error::none;

  // Gathered write-outs: at most this many files hold gathered blocks.
  static constexpr size_t most_gathering = 4;
  WriteGathering gathering_;
  std::array<Handle*, most_gathering> holding_{};  // the handles with gathered blocks
  size_t holding_count_ = 0;
};

}  // namespace mirdax::platform::host
