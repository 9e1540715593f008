// The simulated machine's set-up, its read-back for tests, its name lookup,
// its fault injection and the DOS calls that need no file.
#include "platform/sim/sim_machine.h"

#include <algorithm>

namespace mirdax::platform::sim {
namespace {

// DOS reports a critical error through the extended error as 19 plus its
// notification code (19 write-protected, 21 not ready, ...).
constexpr uint16_t extended_error_of(CriticalError error) {
  return static_cast<uint16_t>(19 + error.code);
}

}  // namespace

// Standard output and the console's record have room from the start, as the
// host's standard output has its buffer: a program that ran out of memory
// can still write its report.
SimMachine::SimMachine() : current_directory_("C:") {
  set_video_mode(80, 25);
  output_.reserve(output_room);
  console_text_.reserve(output_room);
  // Counting a call never needs memory.
  for (Call call : {Call::Open, Call::Create, Call::Close, Call::Read, Call::Write, Call::Seek,
                    Call::DeviceInfo, Call::SetRawMode}) {
    call_counts_[call] = 0;
  }
}

// --- set-up and read-back ------------------------------------------------------

void SimMachine::set_version(uint8_t major, uint8_t minor) {
  version_ = {major, minor};
}

void SimMachine::add_drive(char letter) {
  char drive = names::upper(std::string(1, letter))[0];
  if (drive >= 'A' && drive <= 'Z') drives_.insert(drive);
}

void SimMachine::add_directory(std::string_view path) {
  if (auto name = split(path)) make_directories(*name);
}

void SimMachine::add_file(std::string_view path, std::string_view bytes) {
  auto name = split(path);
  if (!name || name->parts.empty()) return;
  names::SplitName folder = *name;
  folder.parts.pop_back();
  make_directories(folder);
  files_[names::join(*name)] = std::string(bytes);
}

void SimMachine::remove_file(std::string_view path) {
  files_.erase(canonical(path));
}

std::optional<std::string> SimMachine::file(std::string_view path) const {
  auto it = files_.find(canonical(path));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> SimMachine::files_in(std::string_view directory) const {
  std::string prefix = canonical(directory) + "\\";
  std::vector<std::string> out;
  for (const auto& [path, bytes] : files_) {
    if (path.starts_with(prefix) && path.find('\\', prefix.size()) == std::string::npos) {
      out.push_back(path.substr(prefix.size()));
    }
  }
  return out;  // the map keeps them sorted
}

void SimMachine::set_current_directory(std::string_view path) {
  auto name = split(path);
  if (!name) return;
  make_directories(*name);
  current_directory_ = names::join(*name);
}

void SimMachine::redirect_input(std::string_view bytes) {
  input_redirected_ = true;
  input_ = std::string(bytes);
  input_position_ = 0;
}

void SimMachine::redirect_output() {
  output_redirected_ = true;
}

void SimMachine::inject(Fault fault) {
  faults_.push_back(FaultState{std::move(fault), 0});
}

int SimMachine::calls(Call call) const {
  auto it = call_counts_.find(call);
  return it == call_counts_.end() ? 0 : it->second;
}

std::vector<size_t> SimMachine::writes_to(std::string_view path) const {
  auto it = writes_.find(canonical(path));
  return it == writes_.end() ? std::vector<size_t>{} : it->second;
}

size_t SimMachine::open_handles() const {
  return handles_.size();
}

// --- names -----------------------------------------------------------------------

std::optional<names::SplitName> SimMachine::split(std::string_view path) const {
  return names::split(path, current_directory_);
}

std::string SimMachine::canonical(std::string_view path) const {
  auto name = split(path);
  return name ? names::join(*name) : names::upper(path);
}

bool SimMachine::directory_exists(const std::string& canonical_path) const {
  if (canonical_path.size() == 2) return drives_.contains(canonical_path[0]);
  return drives_.contains(canonical_path[0]) && directories_.contains(canonical_path);
}

void SimMachine::make_directories(const names::SplitName& name) {
  drives_.insert(name.drive);
  names::SplitName step{name.drive, {}};
  for (const std::string& part : name.parts) {
    step.parts.push_back(part);
    directories_.insert(names::join(step));
  }
}

// A device needs its directory to exist, as on DOS ("C:\NOSUCH\NUL" is not
// found), but may carry any extension.
SimMachine::Lookup SimMachine::look_up(std::string_view full_name) const {
  Lookup out;
  auto name = split(full_name);
  if (!name) {
    out.path = names::upper(full_name);
    out.error = dos_error::path_not_found;
    return out;
  }
  out.path = names::join(*name);
  if (!directory_exists(names::parent(*name))) {
    out.error = dos_error::path_not_found;
  } else if (name->parts.empty() || directories_.contains(out.path)) {
    out.error = dos_error::access_denied;
  } else {
    out.device = names::device_of(name->parts.back());
    if (out.device == names::Device::none && !files_.contains(out.path)) {
      out.error = dos_error::file_not_found;
    }
  }
  return out;
}

// --- outcomes and faults ------------------------------------------------------------

DosResult SimMachine::fail(uint16_t error) {
  extended_error_ = error;
  return DosResult::failure(error);
}

DosResult SimMachine::interrupt(CriticalError error) {
  extended_error_ = extended_error_of(error);
  return DosResult::interrupted(error);
}

// Every matching fault counts the call; the first one due strikes. A short
// count only means something to a write: on other calls such a fault never
// strikes. A short write is a success, so it changes the extended error only
// when the fault names one.
std::optional<DosResult> SimMachine::fault_for(Call call, std::string_view path) {
  std::optional<DosResult> outcome;
  for (FaultState& state : faults_) {
    const Fault& fault = state.fault;
    if (fault.call != call || !names::ends_with_name(path, fault.path)) continue;
    ++state.seen;
    if (fault.nth != 0 && state.seen != fault.nth) continue;
    if (fault.stop_signal != 0) {
      stop_signal_ = fault.stop_signal;
      continue;
    }
    if (outcome) continue;
    if (fault.critical) {
      outcome = interrupt(*fault.critical);
      if (fault.extended_error != dos_error::none) extended_error_ = fault.extended_error;
    } else if (fault.error != dos_error::none) {
      outcome = fail(fault.error);
      if (fault.extended_error != dos_error::none) extended_error_ = fault.extended_error;
    } else if (fault.short_count && call == Call::Write) {
      outcome = DosResult::success(*fault.short_count);
      if (fault.extended_error != dos_error::none) extended_error_ = fault.extended_error;
    }
  }
  return outcome;
}

// --- DOS calls without files ------------------------------------------------------

DosVersion SimMachine::version() {
  return version_;
}

uint8_t SimMachine::current_drive() {
  return static_cast<uint8_t>(current_directory_[0] - 'A');
}

DosResult SimMachine::current_directory(uint8_t drive, std::string& directory) {
  char letter = static_cast<char>('A' + drive);
  if (drive > 25 || !drives_.contains(letter)) return fail(dos_error::invalid_drive);
  directory.clear();
  if (letter == current_directory_[0] && current_directory_.size() > 3) {
    directory = current_directory_.substr(3);
  }
  return DosResult::success();
}

uint16_t SimMachine::extended_error() {
  return extended_error_;
}

void SimMachine::disk_reset() {
  ++disk_resets_;
}

bool SimMachine::break_checking() {
  return break_checking_;
}

void SimMachine::set_break_checking(bool on) {
  break_checking_ = on;
}

}  // namespace mirdax::platform::sim
