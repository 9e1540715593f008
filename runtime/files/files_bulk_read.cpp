// Passing over a source file's lines in bulk. The lines are looked at where
// they lie: first the rest of the channel's buffer, then the whole blocks
// that the machine holds after it, lent rather than copied. At the end the
// channel is left as reading every line would have left it: its buffer
// holds the block of the last byte taken, its index the next byte.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/machine.h"
#include "runtime/errors/failure.h"
#include "runtime/errors/stop.h"
#include "runtime/files/bulk_lines.h"
#include "runtime/files/files.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"

namespace mirdax::runtime {

namespace {

using bulk_lines::Stop;
using bulk_lines::Sweep;
using Blocks = byte_scan::FastBlocks;

constexpr size_t longest_text = 254;
constexpr std::string_view line_bytes("\r\n\0\x1a", 4);

// The longest line that reading one by one could read, and store, without
// running short of string space: a line in pieces takes about twice its
// length while it is joined, beside the line read before it, with room to
// spare. 0 when the store is too full to pass over lines at all. A buffer
// holds no longer line than its size, and the room beyond the last stored
// string vouches for that as a rule without counting the live strings.
size_t longest_safe_line(const Runtime& rt, size_t at_most) {
  constexpr int spare = 1024;
  const StringStore& store = rt.strings;
  int room = store.limit - store.top;
  if (static_cast<size_t>(room) < spare + 4 * at_most) room = store::room_beyond_live(store);
  int longest = (room - spare) / 4;
  if (longest < 256) return 0;
  return std::min(static_cast<size_t>(longest), at_most);
}

// Stores a line into `line` as assign(line, read_line) would.
void store_line(Runtime& rt, ByteString& line, const uint8_t* bytes, size_t length) {
  ByteString read =
      store::make_result(rt, std::string_view(reinterpret_cast<const char*>(bytes), length));
  store::store_into(rt, line, read);
}

// The lines that the sweeps of one window passed over, in order.
struct PassedLines {
  uint32_t count = 0;
  const uint8_t* last_line = nullptr;
  size_t last_length = 0;

  void add(const Sweep& sweep) {
    count += sweep.passed;
    if (sweep.passed > 0) {
      last_line = sweep.last_line;
      last_length = sweep.last_length;
    }
  }
};

// Gives the lines passed over their numbers and leaves the last of them in
// `line`, then the hit line when the window ends at one, as reading them
// one by one would. The lines must still be where the sweeps found them.
void take_lines(Runtime& rt, const PassedLines& passed, const Sweep* hit, int32_t& line_number,
                ByteString& line) {
  line_number = static_cast<int32_t>(static_cast<uint32_t>(line_number) + passed.count);
  if (passed.count > 0) store_line(rt, line, passed.last_line, passed.last_length);
  if (hit != nullptr) store_line(rt, line, hit->next, hit->hit_length);
}

// Leaves the channel where reading one by one would stand with the next
// line starting at `next` inside the lent blocks: the block of the last
// byte taken (the LF after a CR, or the byte after a CR, looked at and put
// back) in the buffer, and the blocks up to it consumed.
void stand_in_lent_blocks(Runtime& rt, FileChannel& channel, std::span<const uint8_t> lent,
                          const uint8_t* next) {
  bool took_line_feed = next > lent.data() && next[-1] == bulk_lines::line_feed;
  size_t taken = static_cast<size_t>(next - lent.data()) - (took_line_feed ? 1 : 0);
  size_t block = taken / platform::lent_block_size;
  const uint8_t* start = lent.data() + block * platform::lent_block_size;
  std::memcpy(channel.buffer.data(), start, platform::lent_block_size);
  channel.filled = static_cast<uint16_t>(platform::lent_block_size);
  channel.index = static_cast<uint16_t>(next - start);
  rt.machine.consume_blocks(channel.handle, block + 1);
}

// The blocks that the machine holds after the channel's buffer, lent: a
// buffer not yet filled (a file just opened) or filled whole is followed by
// the blocks at the machine's position; a short one ends the file.
std::span<const uint8_t> lend_after_buffer(Runtime& rt, const FileChannel& channel) {
  if (channel.filled != disk_buffer_size && channel.filled != 0) return {};
  check_stop(rt);
  return rt.machine.lend_blocks(channel.handle);
}

// The line that runs from the channel's buffer into the lent blocks, and
// the lines after it, put together in one piece in the channels' joining
// room, and swept there.
struct JoinedPiece {
  Sweep sweep;
  const uint8_t* begin = nullptr;
  size_t head_size = 0;  // the bytes of the piece from the buffer
};

// Where a place in the piece after its head lies in the lent blocks.
const uint8_t* in_lent(const JoinedPiece& piece, std::span<const uint8_t> lent, const uint8_t* at) {
  return lent.data() + (at - piece.begin - piece.head_size);
}

// Sweeps the piece made of the head and `take` bytes of the lent blocks.
void sweep_joined_piece(Runtime& rt, JoinedPiece& piece, const uint8_t* head,
                        std::span<const uint8_t> lent, size_t take, const bulk_lines::Sought& text,
                        size_t longest) {
  // The head lies in the buffer and `take` is at most the longest line and
  // two, so the room always holds both; the bound only guards it.
  static_assert(joined_line_room >= disk_buffer_size + max_string_length + 2);
  std::span<uint8_t> room(rt.channels.joined_line);
  take = std::min(take, room.size() - piece.head_size);
  std::memcpy(room.data(), head, piece.head_size);
  std::memcpy(room.data() + piece.head_size, lent.data(), take);
  piece.begin = room.data();
  piece.sweep =
      bulk_lines::sweep<Blocks>(room.data(), room.data() + piece.head_size + take, text, longest);
}

// How many bytes of the lent blocks the joined piece takes when its line is
// long: up to the first CR and the byte after it, which settle the line (the
// lines after it are swept where they lie), and no more than the longest
// line passed over could need. A line of many thousand bytes is then not
// copied with the next ones.
size_t bytes_to_settle(std::span<const uint8_t> lent, size_t longest) {
  size_t most = std::min(lent.size(), longest + 2);
  const void* cr = std::memchr(lent.data(), bulk_lines::carriage_return, most);
  if (cr == nullptr) return most;
  return std::min(most, static_cast<size_t>(static_cast<const uint8_t*>(cr) - lent.data()) + 2);
}

// The piece across the buffer's end from the line at `head`, tried first
// with a few bytes of the lent blocks and then with as many as its line
// may need.
JoinedPiece sweep_across_buffer_end(Runtime& rt, const FileChannel& channel, const uint8_t* head,
                                    std::span<const uint8_t> lent, const bulk_lines::Sought& text,
                                    size_t longest) {
  JoinedPiece piece;
  piece.head_size = static_cast<size_t>(channel.buffer.data() + channel.filled - head);
  size_t take = std::min(lent.size(), size_t{256});
  sweep_joined_piece(rt, piece, head, lent, take, text, longest);
  if (piece.sweep.stop == Stop::Incomplete && piece.sweep.passed == 0 && take < lent.size()) {
    sweep_joined_piece(rt, piece, head, lent, bytes_to_settle(lent, longest), text, longest);
  }
  return piece;
}

// How one window over the channel's buffer and the blocks lent after it
// ended: at a hit, handing a line back to be read one by one, or at a line
// that goes on past the lent blocks, with the channel standing at its start
// as after any line read, ready for the next window.
enum class Window : uint8_t { Hit, HandedBack, LentBlocksUsedUp };

// The window's part in the lent blocks, from the line at `head` in the
// channel's buffer that goes on in them.
Window pass_lent_blocks(Runtime& rt, FileChannel& channel, std::span<const uint8_t> lent,
                        const uint8_t* head, const bulk_lines::Sought& text, size_t longest,
                        PassedLines& passed, int32_t& line_number, ByteString& line) {
  JoinedPiece across = sweep_across_buffer_end(rt, channel, head, lent, text, longest);
  if (across.sweep.passed == 0 && across.sweep.stop != Stop::Hit) {
    // Not even the joined line could be vouched for: it is read one by one.
    take_lines(rt, passed, nullptr, line_number, line);
    channel.index = static_cast<uint16_t>(head - channel.buffer.data());
    return Window::HandedBack;
  }
  passed.add(across.sweep);
  if (across.sweep.stop == Stop::Hit && across.sweep.passed == 0) {
    take_lines(rt, passed, &across.sweep, line_number, line);
    stand_in_lent_blocks(rt, channel, lent, in_lent(across, lent, across.sweep.after));
    return Window::Hit;
  }
  // From the first line wholly in the lent blocks that the joined piece did
  // not settle, on to the end of the blocks. (What the joined piece settled
  // about later lines holds for the same bytes here.)
  const uint8_t* from = in_lent(across, lent, across.sweep.next);
  Sweep sweep = bulk_lines::sweep<Blocks>(from, lent.data() + lent.size(), text, longest);
  passed.add(sweep);
  bool hit = sweep.stop == Stop::Hit;
  take_lines(rt, passed, hit ? &sweep : nullptr, line_number, line);
  stand_in_lent_blocks(rt, channel, lent, hit ? sweep.after : sweep.next);
  if (hit) return Window::Hit;
  return sweep.stop == Stop::Incomplete ? Window::LentBlocksUsedUp : Window::HandedBack;
}

// One window: the rest of the channel's buffer, then the blocks lent after
// it. `sought` is worked out from `text` once for all windows; the text's
// bytes are looked up afresh, as storing a line may have moved them.
Window pass_window(Runtime& rt, FileChannel& channel, ByteString text, bulk_lines::Sought& sought,
                   int32_t& line_number, ByteString& line) {
  size_t longest = longest_safe_line(rt, disk_buffer_size);
  if (longest == 0) return Window::HandedBack;
  sought.text = reinterpret_cast<const uint8_t*>(store::view_of(rt, text).data());

  uint8_t* buffer = channel.buffer.data();
  Sweep sweep =
      bulk_lines::sweep<Blocks>(buffer + channel.index, buffer + channel.filled, sought, longest);
  PassedLines passed;
  passed.add(sweep);
  if (sweep.stop == Stop::Hit) {
    take_lines(rt, passed, &sweep, line_number, line);
    channel.index = static_cast<uint16_t>(sweep.after - buffer);
    return Window::Hit;
  }
  std::span<const uint8_t> lent;
  if (sweep.stop == Stop::Incomplete) lent = lend_after_buffer(rt, channel);
  if (lent.empty()) {
    take_lines(rt, passed, nullptr, line_number, line);
    channel.index = static_cast<uint16_t>(sweep.next - buffer);
    return Window::HandedBack;
  }
  // Lines in the lent blocks may be as long as the store allows.
  longest = std::max(longest, longest_safe_line(rt, max_string_length));
  return pass_lent_blocks(rt, channel, lent, sweep.next, sought, longest, passed, line_number,
                          line);
}

}  // namespace

bool pass_lines_without(Runtime& rt, FileNumber number, ByteString text, int32_t& line_number,
                        ByteString& line, Site site) {
  ServiceCall call(rt, site);
  if (!rt.channels.bulk_reading || number < 1 || number > 255) return false;
  FileChannel* found = find_channel(rt, number);
  if (found == nullptr) return false;
  FileChannel& channel = *found;
  // Character devices, the keyboard and the other device words, and a
  // channel at its end, are read one by one.
  if (channel.mode != OpenMode::Input || channel.device != DeviceWord::Disk ||
      channel.char_device || !channel.more_data || channel.buffer_size != disk_buffer_size) {
    return false;
  }
  std::string_view wanted = store::view_of(rt, text);
  if (wanted.empty() || wanted.size() > longest_text ||
      wanted.find_first_of(line_bytes) != std::string_view::npos) {
    return false;
  }
  bulk_lines::Sought sought = bulk_lines::sought_for<Blocks>(
      reinterpret_cast<const uint8_t*>(wanted.data()), wanted.size());
  // Window after window while each stops only at the end of what was lent:
  // the machine lends afresh from where the last one left the channel.
  for (;;) {
    Window window = pass_window(rt, channel, text, sought, line_number, line);
    if (window != Window::LentBlocksUsedUp) return window == Window::Hit;
  }
}

}  // namespace mirdax::runtime
