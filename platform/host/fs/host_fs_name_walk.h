// From a DOS full name to the host entry it means: the drive and every
// directory on the way are checked, each component is looked up in the DOS
// view of its host directory, and the reserved device names are recognised.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host/fs/dos_names.h"
#include "platform/host/fs/host_fs_directory_views.h"
#include "platform/machine.h"

namespace mirdax::platform::host {

struct WalkedName {
  DosResult outcome;                     // a failure when the name leads nowhere
  std::optional<DosDevice> device;       // the name is a DOS device
  std::string directory;                 // host directory of the last component
  std::string last_component;            // as DOS gave it
  std::optional<std::string> host_name;  // the existing entry, if any
  int directory_fd = -1;                 // the directory as listed, or -1: reach it by its path

  // Name of the existing entry, or of the entry DOS would create: the DOS
  // name in lower case.
  std::string entry_name() const;

  // Host path of the existing entry, or of the entry DOS would create: its
  // name in lower case.
  std::string host_path() const;
};

WalkedName walk_full_name(std::string_view full_name, DirectoryViews& views);

}  // namespace mirdax::platform::host
