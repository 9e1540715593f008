// The string operations that inspect values: find_text, length_of, equals.
#include <cstring>

#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/byte_scan.h"
#include "runtime/strings/string_store_inline.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {

namespace {

// 1-based position of the first occurrence. A one-byte needle is a scan
// for that byte; a longer one is found by byte_scan::find_bytes, which
// scans for its first byte before it compares the rest.
int16_t first_position(std::string_view hay, std::string_view needle) {
  if (hay.empty()) return 0;
  if (needle.empty()) return 1;
  if (needle.size() > hay.size()) return 0;
  const auto* hay_bytes = reinterpret_cast<const uint8_t*>(hay.data());
  size_t at;
  if (needle.size() == 1) {
    const void* found = std::memchr(hay_bytes, needle[0], hay.size());
    at = found == nullptr ? hay.size()
                          : static_cast<size_t>(static_cast<const uint8_t*>(found) - hay_bytes);
  } else {
    at = byte_scan::find_bytes<byte_scan::FastBlocks>(
        hay_bytes, hay.size(), reinterpret_cast<const uint8_t*>(needle.data()), needle.size());
  }
  return at == hay.size() ? 0 : static_cast<int16_t>(at + 1);
}

}  // namespace

int16_t find_text(Runtime& rt, ByteString haystack, ByteString needle, Site site) {
  ServiceCall call(rt, site);
  int16_t position = first_position(store::view_of(rt, haystack), store::view_of(rt, needle));
  store::release(rt, haystack);
  store::release(rt, needle);
  return position;
}

int16_t length_of(Runtime& rt, ByteString s, Site site) {
  ServiceCall call(rt, site);
  int16_t length = store::stored_length(rt, s);
  store::release(rt, s);
  return length;
}

bool equals(Runtime& rt, ByteString left, ByteString right, Site site) {
  ServiceCall call(rt, site);
  bool same = store::view_of(rt, left) == store::view_of(rt, right);
  store::release(rt, left);
  store::release(rt, right);
  return same;
}

}  // namespace mirdax::runtime
