// Closing: the last write-out of a disk file, then the close of its handle.
// A channel whose closing fails is released before its error is raised, so
// that closing every file always comes to an end.
#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/files/files.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

void close_channel(Runtime& rt, FileChannel& channel) {
  if (channel.device == DeviceWord::Disk) {
    // With its pending cut, an Output file that was never written is
    // emptied here.
    if (!channel.char_device && is_output_mode(channel.mode)) write_out(rt, channel, true);
    platform::DosResult closed = rt.machine.close(channel.handle);
    if (!closed.ok()) {
      RunError error = transfer_error_of(rt, channel, closed);
      release_channel(rt, channel);
      raise_error(rt, error);
    }
  }
  release_channel(rt, channel);
}

}  // namespace

void close_file(Runtime& rt, FileNumber number, Site site) {
  ServiceCall call(rt, site);
  FileChannel* channel = find_channel(rt, number);
  if (channel != nullptr) close_channel(rt, *channel);
}

void close_all(Runtime& rt, Site site) {
  ServiceCall call(rt, site);
  while (!rt.channels.open.empty()) close_channel(rt, rt.channels.open.front());
}

}  // namespace mirdax::runtime
