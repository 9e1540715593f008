// The DOS file services of the simulated machine: handles on files held in
// memory, on the DOS character devices, and on standard input and output.
#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <cstring>

namespace mirdax::platform::sim {
namespace {

// Handles 2 to 4 belong to the other standard devices on DOS; a program's own
// files start at 5, and a process has 20 handles in all.
constexpr uint16_t first_file_handle = 5;
constexpr uint16_t handle_limit = 20;

// The simulated disk holds no file larger than this: a write beyond it is
// short, as on a full disk.
constexpr size_t disk_capacity = 16u << 20;

constexpr CriticalError device_not_ready{critical_code::not_ready, true};

bool is_standard(uint16_t handle) {
  return handle == standard_input || handle == standard_output;
}

bool may_read(Access access) {
  return access != Access::Write;
}
bool may_write(Access access) {
  return access != Access::Read;
}

uint16_t device_word(names::Device device) {
  switch (device) {
    case names::Device::nul:
      return device_bits::char_device | device_bits::null_device;
    case names::Device::con:
      return device_bits::char_device | device_bits::console_input | device_bits::console_output;
    case names::Device::aux:
    case names::Device::prn:
      return device_bits::char_device;
    case names::Device::none:
      break;
  }
  return 0;
}

}  // namespace

uint16_t SimMachine::lowest_free_handle() const {
  for (uint16_t handle = first_file_handle; handle < handle_limit; ++handle) {
    if (!handles_.contains(handle)) return handle;
  }
  return 0;
}

DosResult SimMachine::open_handle(const Lookup& target, Access access) {
  uint16_t handle = lowest_free_handle();
  if (handle == 0) return fail(dos_error::too_many_open_files);
  // Made whole before it goes in, so a failed allocation leaves no handle.
  OpenFile file{target.path, target.device, false, 0, access};
  handles_.emplace(handle, std::move(file));
  return DosResult::success(handle);
}

DosResult SimMachine::open(std::string_view full_name, Access access) {
  ++call_counts_[Call::Open];
  Lookup target = look_up(full_name);
  if (auto fault = fault_for(Call::Open, target.path)) return *fault;
  if (static_cast<uint8_t>(access) > static_cast<uint8_t>(Access::ReadWrite)) {
    return fail(dos_error::invalid_access);
  }
  if (target.error != dos_error::none) return fail(target.error);
  return open_handle(target, access);
}

// Create opens a device like open does, makes a missing file, and empties an
// existing one; the handle reads and writes.
DosResult SimMachine::create(std::string_view full_name) {
  ++call_counts_[Call::Create];
  Lookup target = look_up(full_name);
  if (auto fault = fault_for(Call::Create, target.path)) return *fault;
  if (target.error != dos_error::none && target.error != dos_error::file_not_found) {
    return fail(target.error);
  }
  if (lowest_free_handle() == 0) return fail(dos_error::too_many_open_files);
  if (target.device == names::Device::none) files_[target.path].clear();
  return open_handle(target, Access::ReadWrite);
}

// The standard handles stay open whatever is asked. A failing close of a file
// handle still frees it, as DOS does.
DosResult SimMachine::close(uint16_t handle) {
  ++call_counts_[Call::Close];
  if (is_standard(handle)) {
    if (auto fault = fault_for(Call::Close, "")) return *fault;
    return DosResult::success();
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos_error::invalid_handle);
  std::string path = it->second.path;
  handles_.erase(it);
  if (auto fault = fault_for(Call::Close, path)) return *fault;
  return DosResult::success();
}

DosResult SimMachine::read(uint16_t handle, std::span<uint8_t> buffer) {
  ++call_counts_[Call::Read];
  if (is_standard(handle)) {
    if (auto fault = fault_for(Call::Read, "")) return *fault;
    return read_standard(handle, buffer);
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos_error::invalid_handle);
  OpenFile& open_file = it->second;
  if (auto fault = fault_for(Call::Read, open_file.path)) return *fault;
  if (!may_read(open_file.access)) return fail(dos_error::access_denied);
  if (open_file.device != names::Device::none) return read_device(open_file, buffer);
  return read_file(open_file, buffer);
}

// A short-write fault lets the call go through with only its first bytes.
DosResult SimMachine::write(uint16_t handle, std::span<const uint8_t> bytes) {
  ++call_counts_[Call::Write];
  if (is_standard(handle)) {
    auto fault = fault_for(Call::Write, "");
    if (fault && !fault->ok()) return *fault;
    if (fault) bytes = bytes.first(std::min<size_t>(fault->value, bytes.size()));
    return write_standard(handle, bytes);
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos_error::invalid_handle);
  OpenFile& open_file = it->second;
  writes_[open_file.path].push_back(bytes.size());
  auto fault = fault_for(Call::Write, open_file.path);
  if (fault && !fault->ok()) return *fault;
  if (!may_write(open_file.access)) return fail(dos_error::access_denied);
  if (fault) bytes = bytes.first(std::min<size_t>(fault->value, bytes.size()));
  if (open_file.device != names::Device::none) return write_device(open_file, bytes);
  return write_file(open_file, bytes);
}

std::span<const uint8_t> SimMachine::lend_blocks(uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {};
  const OpenFile& open_file = it->second;
  if (open_file.device != names::Device::none || !may_read(open_file.access)) return {};
  auto file_it = files_.find(open_file.path);
  if (file_it == files_.end() || open_file.position >= file_it->second.size()) return {};
  size_t blocks =
      std::min((file_it->second.size() - open_file.position) / lent_block_size, lend_window_);
  // Only blocks that a read delivers whole: none past the next short read.
  if (read_stride_ > 0) {
    blocks = std::min(blocks, (read_stride_ - open_file.position % read_stride_) / lent_block_size);
  }
  // A read that a fault will strike is made as a read, never lent.
  for (const FaultState& state : faults_) {
    const Fault& fault = state.fault;
    bool strikes = fault.critical || fault.error != dos_error::none;
    if (fault.call != Call::Read || !strikes ||
        !names::ends_with_name(open_file.path, fault.path)) {
      continue;
    }
    if (fault.nth == 0) return {};
    if (state.seen < fault.nth)
      blocks = std::min(blocks, static_cast<size_t>(fault.nth - state.seen - 1));
  }
  return std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(file_it->second.data()) + open_file.position,
      blocks * lent_block_size);
}

void SimMachine::consume_blocks(uint16_t handle, size_t count) {
  uint8_t unwanted[lent_block_size];
  for (size_t i = 0; i < count; ++i) read(handle, unwanted);
}

void SimMachine::write_standard_output(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) write(standard_output, bytes.subspan(i, 1));
}

// Redirected standard input seeks within its bytes; redirected standard
// output only ever appends, so it reports its end; devices stay at 0.
DosResult SimMachine::seek(uint16_t handle, int32_t offset, SeekFrom from) {
  ++call_counts_[Call::Seek];
  int64_t position = 0;
  int64_t end = 0;
  if (is_standard(handle)) {
    if (auto fault = fault_for(Call::Seek, "")) return *fault;
    if (handle == standard_output) {
      return DosResult::success(output_redirected_ ? static_cast<uint32_t>(output_.size()) : 0);
    }
    if (!input_redirected_) return DosResult::success();
    position = static_cast<int64_t>(input_position_);
    end = static_cast<int64_t>(input_.size());
  } else {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return fail(dos_error::invalid_handle);
    if (auto fault = fault_for(Call::Seek, it->second.path)) return *fault;
    if (it->second.device != names::Device::none) return DosResult::success();
    position = it->second.position;
    auto file_it = files_.find(it->second.path);
    end = file_it == files_.end() ? 0 : static_cast<int64_t>(file_it->second.size());
  }
  int64_t base = from == SeekFrom::Start ? 0 : from == SeekFrom::Current ? position : end;
  int64_t target = base + offset;
  if (target < 0 || target > UINT32_MAX) return fail(dos_error::invalid_function);
  if (is_standard(handle)) {
    input_position_ = static_cast<size_t>(target);
  } else {
    handles_[handle].position = static_cast<uint32_t>(target);
  }
  return DosResult::success(static_cast<uint32_t>(target));
}

DosResult SimMachine::device_info(uint16_t handle) {
  ++call_counts_[Call::DeviceInfo];
  if (handle == standard_input) {
    if (auto fault = fault_for(Call::DeviceInfo, "")) return *fault;
    if (input_redirected_) return DosResult::success(0);
    return DosResult::success(device_bits::char_device | device_bits::console_input |
                              (input_raw_ ? device_bits::raw_mode : 0));
  }
  if (handle == standard_output) {
    if (auto fault = fault_for(Call::DeviceInfo, "")) return *fault;
    if (output_redirected_) return DosResult::success(0);
    return DosResult::success(device_bits::char_device | device_bits::console_output |
                              (output_raw_ ? device_bits::raw_mode : 0));
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos_error::invalid_handle);
  if (auto fault = fault_for(Call::DeviceInfo, it->second.path)) return *fault;
  uint16_t word = device_word(it->second.device);
  if (it->second.raw) word |= device_bits::raw_mode;
  return DosResult::success(word);
}

// Only a character device has a raw mode; a file refuses the call.
DosResult SimMachine::set_raw_mode(uint16_t handle) {
  ++call_counts_[Call::SetRawMode];
  if (is_standard(handle)) {
    if (auto fault = fault_for(Call::SetRawMode, "")) return *fault;
    bool redirected = handle == standard_input ? input_redirected_ : output_redirected_;
    if (redirected) return fail(dos_error::invalid_function);
    (handle == standard_input ? input_raw_ : output_raw_) = true;
    return DosResult::success();
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return fail(dos_error::invalid_handle);
  if (auto fault = fault_for(Call::SetRawMode, it->second.path)) return *fault;
  if (it->second.device == names::Device::none) return fail(dos_error::invalid_function);
  it->second.raw = true;
  return DosResult::success();
}

// --- what each kind of handle does with the bytes -------------------------------

// Standard input that is a file reads as one opened for reading; standard
// output that is a file takes writes only. On the console both handles read
// the keyboard and write the screen, as the console device does.
DosResult SimMachine::read_standard(uint16_t handle, std::span<uint8_t> buffer) {
  bool redirected = handle == standard_input ? input_redirected_ : output_redirected_;
  if (!redirected) return DosResult::success(read_console(buffer));
  if (handle == standard_output) return fail(dos_error::access_denied);
  size_t count = std::min(buffer.size(), input_.size() - std::min(input_position_, input_.size()));
  if (count > 0) std::memcpy(buffer.data(), input_.data() + input_position_, count);
  input_position_ += count;
  return DosResult::success(static_cast<uint32_t>(count));
}

DosResult SimMachine::write_standard(uint16_t handle, std::span<const uint8_t> bytes) {
  bool redirected = handle == standard_input ? input_redirected_ : output_redirected_;
  if (!redirected) {
    for (uint8_t byte : bytes) teletype(byte);
  } else if (handle == standard_input) {
    return fail(dos_error::access_denied);
  } else {
    output_.append(bytes.begin(), bytes.end());
  }
  return DosResult::success(static_cast<uint32_t>(bytes.size()));
}

// The console device hands over the character codes of the keys waiting; with
// none waiting it reads nothing, rather than wait for ever.
uint32_t SimMachine::read_console(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (keys_.empty()) {
    ++keyboard_starved_;
    return 0;
  }
  size_t count = 0;
  while (count < buffer.size() && !keys_.empty()) {
    buffer[count++] = read_key(false).char_code;
  }
  return static_cast<uint32_t>(count);
}

DosResult SimMachine::read_device(OpenFile& open_file, std::span<uint8_t> buffer) {
  switch (open_file.device) {
    case names::Device::con:
      return DosResult::success(read_console(buffer));
    case names::Device::aux:
    case names::Device::prn:
      return interrupt(device_not_ready);
    case names::Device::nul:
    case names::Device::none:
      break;
  }
  return DosResult::success(0);
}

DosResult SimMachine::write_device(OpenFile& open_file, std::span<const uint8_t> bytes) {
  switch (open_file.device) {
    case names::Device::con:
      for (uint8_t byte : bytes) teletype(byte);
      break;
    case names::Device::aux:
    case names::Device::prn:
      return interrupt(device_not_ready);
    case names::Device::nul:
    case names::Device::none:
      break;
  }
  return DosResult::success(static_cast<uint32_t>(bytes.size()));
}

// A file removed by the test while a handle is open on it reads as empty,
// and a write through that handle brings it back.
DosResult SimMachine::read_file(OpenFile& open_file, std::span<uint8_t> buffer) {
  auto it = files_.find(open_file.path);
  if (it == files_.end()) return DosResult::success(0);
  const std::string& bytes = it->second;
  size_t start = std::min<size_t>(open_file.position, bytes.size());
  size_t count = std::min(buffer.size(), bytes.size() - start);
  if (read_stride_ > 0) count = std::min(count, read_stride_ - start % read_stride_);
  if (count > 0) std::memcpy(buffer.data(), bytes.data() + start, count);
  open_file.position += static_cast<uint32_t>(count);
  return DosResult::success(static_cast<uint32_t>(count));
}

// Bytes go in at the position, a gap before it filled with zeros; no bytes
// at all cut (or stretch) the file to the position.
DosResult SimMachine::write_file(OpenFile& open_file, std::span<const uint8_t> bytes) {
  std::string& data = files_[open_file.path];
  size_t position = open_file.position;
  if (bytes.empty()) {
    if (position <= disk_capacity) data.resize(position);
    return DosResult::success(0);
  }
  size_t room = position < disk_capacity ? disk_capacity - position : 0;
  size_t count = std::min(bytes.size(), room);
  if (count == 0) return DosResult::success(0);
  if (data.size() < position + count) data.resize(position + count);
  std::memcpy(data.data() + position, bytes.data(), count);
  open_file.position += static_cast<uint32_t>(count);
  return DosResult::success(static_cast<uint32_t>(count));
}

}  // namespace mirdax::platform::sim
