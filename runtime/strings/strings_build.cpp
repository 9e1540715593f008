// The string operations that build new values: assign, concat, substring,
// char_of and number_text.
#include <algorithm>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {

namespace {

// Joins `left` and `right` where a result among them already lies at the
// end of the stored strings, without a copy of that result: `left` on top
// grows by `right`; `right` on top, with `left` a result right below it,
// is moved down onto the end of `left`; `right` on top below a `left` that
// is no result is moved up to make room for `left` in front of it. The
// caller has made sure that a new result of the joined length would find
// its room without compaction, so the outcome is the one that a new result
// gives; only where the bytes lie differs. False when no case applies.
bool join_in_place(Runtime& rt, ByteString left, ByteString right, int a, int b,
                   ByteString& joined) {
  StringStore& store = rt.strings;
  if (a == 0 || b == 0) return false;
  if (store::result_at_top(store, left) && right.kind != StringKind::Result) {
    StringSlot& grown = store.slots[left.slot];
    std::string_view r = store::view_of(rt, right);
    std::memcpy(&store.area[grown.offset + a], r.data(), r.size());
    grown.length = static_cast<int16_t>(a + b);
    store.top = grown.offset + store::padded(a + b);
    joined = left;
    return true;
  }
  if (!store::result_at_top(store, right)) return false;
  StringSlot& upper = store.slots[right.slot];
  if (left.kind == StringKind::Result) {
    StringSlot& lower = store.slots[left.slot];
    if (lower.offset + store::padded(a) + store::link_size != upper.offset) return false;
    std::memmove(&store.area[lower.offset + a], &store.area[upper.offset], static_cast<size_t>(b));
    lower.length = static_cast<int16_t>(a + b);
    store.top = lower.offset + store::padded(a + b);
    upper = StringSlot{};
    store.free_slots.push_back(right.slot);
    joined = left;
    return true;
  }
  std::string_view l = store::view_of(rt, left);
  std::memmove(&store.area[upper.offset + a], &store.area[upper.offset], static_cast<size_t>(b));
  std::memcpy(&store.area[upper.offset], l.data(), l.size());
  upper.length = static_cast<int16_t>(a + b);
  store.top = upper.offset + store::padded(a + b);
  joined = right;
  return true;
}

}  // namespace

void assign(Runtime& rt, ByteString& destination, ByteString source, Site site) {
  ServiceCall call(rt, site);
  store::store_into(rt, destination, source);
}

ByteString concat(Runtime& rt, ByteString left, ByteString right, Site site) {
  ServiceCall call(rt, site);
  int a = store::stored_length(rt, left);
  int b = store::stored_length(rt, right);
  int sum = a + b;
  if (sum > max_string_length) raise_error(rt, RunError::IllegalFunctionCall);
  const StringStore& strings = rt.strings;
  ByteString joined;
  if (strings.top + store::link_size + store::padded(sum) <= strings.limit &&
      join_in_place(rt, left, right, a, b, joined)) {
    return joined;
  }
  uint8_t* to = nullptr;
  // The room is taken first; taking it may move the arguments, so their
  // bytes are looked up only afterwards.
  ByteString result = store::new_result(rt, static_cast<int16_t>(sum), &to);
  if (to != nullptr) {
    std::string_view l = store::view_of(rt, left);
    std::string_view r = store::view_of(rt, right);
    if (!l.empty()) std::memcpy(to, l.data(), l.size());
    if (!r.empty()) std::memcpy(to + l.size(), r.data(), r.size());
  }
  store::release(rt, left);
  store::release(rt, right);
  return result;
}

ByteString substring(Runtime& rt, ByteString s, int16_t start, int16_t count, Site site) {
  ServiceCall call(rt, site);
  if (count < 0 || start < 1) raise_error(rt, RunError::IllegalFunctionCall);
  int length = store::stored_length(rt, s);
  ByteString result;
  if (start <= length && count > 0) {
    int taken = std::min<int>(count, length - start + 1);
    uint8_t* to = nullptr;
    result = store::new_result(rt, static_cast<int16_t>(taken), &to);
    std::memcpy(to, store::view_of(rt, s).data() + (start - 1), static_cast<size_t>(taken));
  }
  store::release(rt, s);
  return result;
}

ByteString char_of(Runtime& rt, int16_t code, Site site) {
  ServiceCall call(rt, site);
  if (code < 0 || code > 255) raise_error(rt, RunError::IllegalFunctionCall);
  uint8_t* to = nullptr;
  ByteString result = store::new_result(rt, 1, &to);
  to[0] = static_cast<uint8_t>(code);
  return result;
}

ByteString number_text(Runtime& rt, int32_t n, Site site) {
  ServiceCall call(rt, site);
  char digits[11];
  int count = 0;
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  uint8_t* to = nullptr;
  ByteString result = store::new_result(rt, static_cast<int16_t>(count + 1), &to);
  to[0] = n < 0 ? '-' : ' ';
  for (int i = 0; i < count; ++i) to[1 + i] = static_cast<uint8_t>(digits[count - 1 - i]);
  return result;
}

}  // namespace mirdax::runtime
