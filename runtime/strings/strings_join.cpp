// A chain of concat calls over fixed texts and variables, done in one step
// where the chain is sure to take no fault and to leave the store as it
// would: the tool builds a line of this kind for every hit.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {

namespace {

// Beyond twice the joined room: the links and the few bytes of the short
// results the chain makes on its way.
constexpr int spare = 64;

// The most parts a join takes; the tool's longest chain has seven.
constexpr size_t most_parts = 8;

// Copies `count` bytes, at least one word's and at most two words', in two
// overlapping moves of one word each: the first word and the last.
template <class Word>
inline void copy_in_two_words(uint8_t* to, const char* from, size_t count) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + count - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + count - sizeof(Word), &tail, sizeof(Word));
}

// Copies the bytes of a part. Most parts of the lines joined here are a few
// bytes long, which two overlapping moves of a fixed size copy without a
// call.
inline void copy_part(uint8_t* to, const char* from, size_t count) {
  if (count >= 16) {
    std::memcpy(to, from, count);
  } else if (count >= 8) {
    copy_in_two_words<uint64_t>(to, from, count);
  } else if (count >= 4) {
    copy_in_two_words<uint32_t>(to, from, count);
  } else if (count > 0) {
    // One to three bytes: the first, the middle and the last.
    to[0] = static_cast<uint8_t>(from[0]);
    to[count / 2] = static_cast<uint8_t>(from[count / 2]);
    to[count - 1] = static_cast<uint8_t>(from[count - 1]);
  }
}

}  // namespace

bool join_without_fault(Runtime& rt, std::span<const ByteString> parts, ByteString& joined) {
  StringStore& store = rt.strings;
  if (parts.size() > most_parts) return false;
  const char* bytes[most_parts];
  size_t lengths[most_parts];
  int total = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // A result would be released by the chain, an empty part joined by a
    // copy rather than where it lies.
    if (parts[i].kind == StringKind::Result) return false;
    std::string_view part = store::view_of(rt, parts[i]);
    if (part.empty()) return false;
    bytes[i] = part.data();
    lengths[i] = part.size();
    total += static_cast<int>(part.size());
  }
  if (total > max_string_length) return false;
  // Each link of the chain joins where the strings end, holding its result
  // so far and one short result above it: with room for twice the joined
  // string it never runs short, so it neither compacts nor fails.
  int room = store::link_size + store::padded(total);
  if (store.top + 2 * room + spare > store.limit) return false;

  // The chain's first result is the one that grows into the joined string,
  // at the place the store's end was. Making it moves no stored string, so
  // the parts' bytes stay where they were looked up.
  uint8_t* to = nullptr;
  joined = store::new_result(rt, static_cast<int16_t>(total), &to);
  for (size_t i = 0; i < parts.size(); ++i) {
    copy_part(to, bytes[i], lengths[i]);
    to += lengths[i];
  }
  // The short results made and released on the way take a slot and give it
  // back, one after the other: a free slot stays free, or a new one is made
  // free when there is none.
  if (store.free_slots.empty()) {
    store.slots.push_back(StringSlot{});
    store.free_slots.push_back(static_cast<uint16_t>(store.slots.size() - 1));
  } else {
    store.slots[store.free_slots.back()] = StringSlot{};
  }
  return true;
}

}  // namespace mirdax::runtime
