// The string operations that make an edited copy: trim_right, trim_left and
// lower_case.
#include <cstring>

#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {

namespace {

// A new result holding bytes [from, to) of s; s is released. An empty s comes
// back unchanged.
// A result that lies at the end of the stored strings is cut where it
// lies, when a new result of the cut length would find its room without
// compaction: the outcome is the same, only without the copy.
ByteString copy_range(Runtime& rt, ByteString s, size_t from, size_t to) {
  if (store::stored_length(rt, s) == 0) return s;
  StringStore& store = rt.strings;
  int length = static_cast<int>(to - from);
  if (length > 0 && store.top + store::link_size + store::padded(length) <= store.limit &&
      store::result_at_top(store, s)) {
    StringSlot& slot = store.slots[s.slot];
    if (from > 0)
      std::memmove(&store.area[slot.offset], &store.area[slot.offset + from], to - from);
    slot.length = static_cast<int16_t>(length);
    store.top = slot.offset + store::padded(length);
    return s;
  }
  uint8_t* bytes = nullptr;
  ByteString result = store::new_result(rt, static_cast<int16_t>(to - from), &bytes);
  if (bytes != nullptr) std::memcpy(bytes, store::view_of(rt, s).data() + from, to - from);
  store::release(rt, s);
  return result;
}

}  // namespace

ByteString trim_right(Runtime& rt, ByteString s, Site site) {
  ServiceCall call(rt, site);
  std::string_view v = store::view_of(rt, s);
  size_t end = v.size();
  while (end > 0 && v[end - 1] == ' ') --end;
  return copy_range(rt, s, 0, end);
}

ByteString trim_left(Runtime& rt, ByteString s, Site site) {
  ServiceCall call(rt, site);
  std::string_view v = store::view_of(rt, s);
  size_t start = 0;
  while (start < v.size() && v[start] == ' ') ++start;
  return copy_range(rt, s, start, v.size());
}

ByteString lower_case(Runtime& rt, ByteString s, Site site) {
  ServiceCall call(rt, site);
  int length = store::stored_length(rt, s);
  ByteString result = copy_range(rt, s, 0, static_cast<size_t>(length));
  if (length == 0) return result;
  uint8_t* bytes = &rt.strings.area[rt.strings.slots[result.slot].offset];
  for (int i = 0; i < length; ++i) {
    if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<uint8_t>(bytes[i] + 32);
  }
  return result;
}

}  // namespace mirdax::runtime
