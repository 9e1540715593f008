// The string operations that inspect values: find_text, length_of, equals.
#include <cstring>

#include "runtime/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/string_store.h"
#include "runtime/strings.h"

namespace mirdax::runtime {

namespace {

// 1-based position of the first occurrence; each candidate is found by a
// fast scan for the needle's first byte, then the rest is compared.
int16_t first_position(std::string_view hay, std::string_view needle) {
  if (hay.empty()) return 0;
  if (needle.empty()) return 1;
  if (needle.size() > hay.size()) return 0;
  const char* begin = hay.data();
  const char* last = begin + (hay.size() - needle.size());
  const char first = needle[0];
  const char* rest = needle.data() + 1;
  const size_t rest_size = needle.size() - 1;
  for (const char* at = begin; at <= last;) {
    const void* found = std::memchr(at, first, static_cast<size_t>(last - at) + 1);
    if (found == nullptr) return 0;
    const char* candidate = static_cast<const char*>(found);
    if (std::memcmp(candidate + 1, rest, rest_size) == 0) {
      return static_cast<int16_t>(candidate - begin + 1);
    }
    at = candidate + 1;
  }
  return 0;
}

}  // namespace

int16_t find_text(Runtime& rt, ByteString haystack, ByteString needle, Site site) {
  ServiceCall call(rt, site);
  int16_t position = first_position(view_of(rt, haystack), view_of(rt, needle));
  release(rt, haystack);
  release(rt, needle);
  return position;
}

int16_t length_of(Runtime& rt, ByteString s, Site site) {
  ServiceCall call(rt, site);
  int16_t length = stored_length(rt, s);
  release(rt, s);
  return length;
}

bool equals(Runtime& rt, ByteString left, ByteString right, Site site) {
  ServiceCall call(rt, site);
  bool same = view_of(rt, left) == view_of(rt, right);
  release(rt, left);
  release(rt, right);
  return same;
}

}  // namespace mirdax::runtime
