// ByteString: a counted string of 8-bit bytes, 0 to 32767 long, with no
// terminator and no character set.
//
// A value is held in one of three ways:
// - a constant: one of the tool's fixed texts, held apart from the store;
// - a variable: a field of the tool's state, changed only by assign() and by
//   the input operations;
// - a result: the value an operation returned that has not been stored yet.
//   The operation that consumes a result releases it.
// Variables and results live in the string store of the run time and are
// named here by their slot there; copying a ByteString copies the reference,
// never the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirdax::runtime {

enum class StringKind : uint8_t { Constant, Variable, Result };

// Sixteen bytes, so that a value passes between the operations in two
// registers rather than through memory.
struct ByteString {
  const char* text = nullptr;  // Constant: its bytes
  int16_t text_length = 0;     // Constant: its length
  uint16_t slot = 0;           // Variable, Result: the slot in the string store
  StringKind kind = StringKind::Constant;

  constexpr ByteString() = default;
  // A fixed text of the tool, such as "/*" or " in: ".
  template <std::size_t N>
  constexpr ByteString(const char (&literal)[N])  // NOLINT: implicit on purpose
      : text(literal), text_length(static_cast<int16_t>(N - 1)) {}
  constexpr ByteString(const char* bytes, int16_t length) : text(bytes), text_length(length) {}

  static constexpr ByteString in_store(StringKind kind, uint16_t slot) {
    ByteString s;
    s.kind = kind;
    s.slot = slot;
    return s;
  }
};

static_assert(sizeof(ByteString) == 16);

}  // namespace mirdax::runtime
