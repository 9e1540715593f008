// Strings: ByteString values, the fixed string store that holds them (and
// shares its data area with the blocks of open files), and the operations the
// tool applies to its values. Each operation releases the arguments that are
// results once it has used them; constants and variables are never released.
// Failures raise their RunError.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/errors/call_site.h"
#include "runtime/strings/byte_string.h"

namespace mirdax::runtime {

struct Runtime;

void assign(Runtime& rt, ByteString& destination, ByteString source, Site site = Site::current());
ByteString concat(Runtime& rt, ByteString left, ByteString right, Site site = Site::current());
// 1-based position of the first occurrence of needle, 0 if none.
int16_t find_text(Runtime& rt, ByteString haystack, ByteString needle, Site site = Site::current());
ByteString substring(Runtime& rt, ByteString s, int16_t start, int16_t count,
                     Site site = Site::current());
int16_t length_of(Runtime& rt, ByteString s, Site site = Site::current());
ByteString char_of(Runtime& rt, int16_t code, Site site = Site::current());
ByteString number_text(Runtime& rt, int32_t n, Site site = Site::current());
ByteString trim_right(Runtime& rt, ByteString s, Site site = Site::current());
ByteString trim_left(Runtime& rt, ByteString s, Site site = Site::current());
ByteString lower_case(Runtime& rt, ByteString s, Site site = Site::current());
bool equals(Runtime& rt, ByteString left, ByteString right, Site site = Site::current());

// The result of concat applied left to right over `parts` (none a result),
// by a chain that also makes and releases short results of its own on the
// way, where that chain is sure to take no fault and no compaction: `joined` then is its result, in
// the slot and at the place the chain leaves it. False, with nothing changed, when it cannot be
// sure: the caller then runs the chain. No service call: it raises nothing.
bool join_without_fault(Runtime& rt, std::span<const ByteString> parts, ByteString& joined);

}  // namespace mirdax::runtime
