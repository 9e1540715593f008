// The code page 437 glyph table.
#include "platform/host/term/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace mirdax::platform::host {
namespace {

TEST(Cp437, SpotChecks) {
  struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},         {1, U'\u263A'},    {3, U'\u2665'},    {7, U'\u2022'},    {13, U'\u266A'},
      {27, U'\u2190'},   {'A', U'A'},       {'~', U'~'},       {127, U'\u2302'},  {0x80, U'\u00C7'},
      {0x9B, U'\u00A2'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
      {0xE3, U'\u03C0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  // The byte is cast to int because a uint8_t would be printed as a character, unreadable for
  // values such as 1 or 13.
  for (const auto& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, Utf8Forms) {
  EXPECT_EQ(cp437_utf8('a'), "a");
  EXPECT_EQ(cp437_utf8(1), "\xe2\x98\xba");
  EXPECT_EQ(cp437_utf8(0x82), "\xc3\xa9");
  EXPECT_EQ(cp437_utf8(0xFF), "\xc2\xa0");
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 shares the blank with byte 32: with 0 included, the insertion at 32
  // would fail, and a blank can lead back to one byte only.
  for (int b = 1; b < 256; ++b) {
    char32_t glyph = cp437_glyph(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice, byte " << b;
    EXPECT_EQ(cp437_byte_of(glyph), std::optional<uint8_t>(static_cast<uint8_t>(b))) << b;
  }
  EXPECT_EQ(cp437_byte_of(U'\u20AC'), std::nullopt);
  // The Greek beta is no byte's own glyph, yet it leads to 0xE1, whose glyph is U+00DF:
  // look-alikes are accepted on the way back.
  EXPECT_EQ(cp437_byte_of(U'\u03B2'), std::optional<uint8_t>(0xE1));
}

}  // namespace
}  // namespace mirdax::platform::host
