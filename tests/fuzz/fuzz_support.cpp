/*
 * Turns arbitrary bytes into printable text for failure reports, with hex codes for bytes that
 * would not show.
 */
#include "fuzz/fuzz_support.h"

namespace mirdax::fuzz {

std::string shown(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    // The backslash is coded too, so a literal one cannot be mistaken for the start of a code such
    // as \x0D for byte 13.
    if (c >= 32 && c < 127 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      text += code;
    }
  }
  return text;
}

}  // namespace mirdax::fuzz
