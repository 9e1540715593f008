// Code page 437: the glyphs of the PC's text display, one for every byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirdax::platform::host {

// The Unicode code point of the glyph the PC shows for `byte`. Byte 0 shows
// as a blank, 255 as a no-break space.
char32_t cp437_glyph(uint8_t byte);

// The glyph of `byte` in UTF-8.
std::string cp437_utf8(uint8_t byte);

// The byte whose glyph is `code_point`, or nothing when the code page has no
// such glyph. Code points below 128 are the ASCII bytes themselves.
std::optional<uint8_t> cp437_byte_of(char32_t code_point);

// Appends the UTF-8 form of a code point to `out`.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace mirdax::platform::host
