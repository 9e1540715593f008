// The run-time state: one record, made by the program's entry and handed to
// every service.
#pragma once

#include <atomic>

#include "platform/machine.h"
#include "runtime/console/console_state.h"
#include "runtime/errors/error_state.h"
#include "runtime/files/file_channel.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

struct Runtime {
  explicit Runtime(platform::Machine& m) : machine(m), stop_request(m.stop_request()) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Machine& machine;
  const std::atomic<int>& stop_request;  // the machine's word, read at every service
  platform::DosVersion dos_version{};
  StringStore strings;
  ChannelList channels;
  ConsoleState console;
  ErrorState errors;
};

}  // namespace mirdax::runtime
