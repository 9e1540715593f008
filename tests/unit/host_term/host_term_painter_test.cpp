// Drawing the screen model into a terminal: only what changed, glyphs for
// every byte, and the bottom-right cell without a scroll.
#include "platform/host/term/host_term_painter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host/term/cp437.h"
#include "tests/unit/host_term/host_term_replay.h"

namespace mirdax::platform::host {
namespace {

using testing::ReplayTerminal;

// Clearing the model's changes once they are drawn makes the next call return only what was
// written in between; an empty string then means that nothing had to be sent.
std::string paint(ScreenPainter& painter, ScreenModel& model) {
  std::string out;
  painter.paint(model, out);
  model.clear_changes();
  return out;
}

// Built from the code page table and not from the painter's own glyphs, so that a wrong glyph in
// the painter shows up as a difference.
std::string expected_row(const ScreenModel& model, int row) {
  std::string text;
  for (int c = 0; c < model.mode().columns; ++c) text += cp437_utf8(model.cell(row, c).byte);
  return text;
}

TEST(ScreenPainter, FirstPaintClearsThenOnlyChangesAreSent) {
  TerminalStrings ansi = ansi_terminal().strings;
  ScreenModel model(VideoMode{20, 5});
  ScreenPainter painter(ansi, true, model.mode());
  // A new model is blank, so clearing the terminal already shows it and no cell is sent. The
  // cursor needs no move either, as homing left it at the model's 0,0.
  EXPECT_EQ(paint(painter, model), "\x1b[m\x1b[H\x1b[2J\x1b[?25h");
  EXPECT_EQ(paint(painter, model), "");

  model.write_cell(3, 5, 'x', 7);
  // Terminal positions count from 1, so row 3, column 5 becomes 4;6. Attribute 7 is what the reset
  // left in force and needs no string; the last move takes the cursor back to the model's 0,0.
  EXPECT_EQ(paint(painter, model), "\x1b[4;6Hx\x1b[1;1H");
  // Writing the same again changes nothing.
  model.write_cell(3, 5, 'x', 7);
  EXPECT_EQ(paint(painter, model), "");
  // A short gap of unchanged cells is sent again instead of jumped over.
  model.write_cell(1, 0, 'a', 7);
  model.write_cell(1, 3, 'b', 7);
  model.set_cursor(1, 4);
  // Columns 1 and 2 go out as two spaces, shorter than the six bytes of a jump to 2;4. After the b
  // in column 3 the terminal's cursor already stands at column 4, where the model wants it, so no
  // move follows.
  EXPECT_EQ(paint(painter, model), "\x1b[2;1Ha  b");
  model.set_cursor_shape(CursorShape::Hidden);
  EXPECT_EQ(paint(painter, model), "\x1b[?25l");

  // After this the painter may assume nothing about what the terminal shows, so the next drawing
  // starts with the clear again although the model has not changed. rfind from position 0 tests
  // for that prefix only.
  painter.forget();
  std::string again = paint(painter, model);
  EXPECT_EQ(again.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u) << again;
}

TEST(ScreenPainter, GlyphsWithAndWithoutUtf8) {
  TerminalStrings ansi = ansi_terminal().strings;
  ScreenPainter utf8(ansi, true, VideoMode{4, 2});
  ScreenPainter ascii(ansi, false, VideoMode{4, 2});
  EXPECT_EQ(utf8.glyph(1), "\xe2\x98\xba");
  EXPECT_EQ(utf8.glyph(0xDB), "\xe2\x96\x88");
  EXPECT_EQ(utf8.glyph(0), " ");
  EXPECT_EQ(ascii.glyph('A'), "A");
  EXPECT_EQ(ascii.glyph(1), "?");
  EXPECT_EQ(ascii.glyph(0xDB), "?");
  EXPECT_EQ(ascii.glyph(0), " ");
  // No byte ever goes out raw as a control byte.
  for (int b = 0; b < 256; ++b) {
    for (const ScreenPainter* p : {&utf8, &ascii}) {
      const std::string& g = p->glyph(static_cast<uint8_t>(b));
      ASSERT_FALSE(g.empty());
      // The cast matters: where char is signed, the first byte of a multi-byte glyph, such as
      // 0xe2, would be negative and fail the comparison.
      EXPECT_GE(static_cast<unsigned char>(g[0]), 32u) << b;
      EXPECT_NE(static_cast<unsigned char>(g[0]), 127u) << b;
    }
  }
}

TEST(ScreenPainter, AttributesOtherThanNormal) {
  TerminalStrings ansi = ansi_terminal().strings;
  ScreenModel model(VideoMode{10, 2});
  ScreenPainter painter(ansi, false, model.mode());
  // Takes the opening clear out of the way, so that the string compared below holds the attribute
  // changes alone.
  paint(painter, model);
  model.write_cell(0, 0, 'r', 0x70);
  model.write_cell(0, 1, 'n', 7);
  model.write_cell(0, 2, 'b', 0x0F);
  // Each change of attribute starts from a reset: 0x70 is black on light grey (30 and 47), 7 is
  // the reset by itself, and 0x0F, which is 7 with the intensity bit, adds bold.
  EXPECT_EQ(paint(painter, model), "\x1b[m\x1b[30m\x1b[47mr\x1b[mn\x1b[m\x1b[1mb\x1b[1;1H");

  TerminalStrings mono = ansi;
  mono.foreground = {};
  mono.background = {};
  ScreenModel model2(VideoMode{10, 2});
  ScreenPainter plain(mono, false, model2.mode());
  paint(plain, model2);
  model2.write_cell(0, 0, 'r', 0x70);
  // With no colour strings to send, 0x70 falls back to reverse video.
  EXPECT_EQ(paint(plain, model2), "\x1b[m\x1b[7mr\x1b[1;1H");
}

// What a terminal can do at its right margin, and the way of writing the bottom-right cell that
// the painter must choose for it.
struct MarginCase {
  const char* name;
  bool late_wrap;
  bool margins_switch;
  bool insert;
  LastCellMethod method;
};

// Random screen work, drawn now and then, must leave the terminal showing
// exactly the model, whatever way the bottom-right cell has to be written.
TEST(ScreenPainter, TerminalAlwaysEndsUpShowingTheModel) {
  const MarginCase cases[] = {
      {"late wrap", true, false, false, LastCellMethod::Direct},
      {"margins switched off", false, true, true, LastCellMethod::MarginsOff},
      {"insert character", false, false, true, LastCellMethod::InsertShift},
      {"insert mode", false, false, false, LastCellMethod::InsertShift},
      {"no way", false, false, false, LastCellMethod::Skipped},
  };
  for (const MarginCase& mc : cases) {
    SCOPED_TRACE(mc.name);
    TerminalStrings s = ansi_terminal().strings;
    s.late_wrap = mc.late_wrap;
    if (!mc.margins_switch) s.margins_off = s.margins_on = "";
    s.insert_blank = mc.insert ? "\x1b[@" : "";
    // The insert-mode case has no flag of its own: it is the one that expects InsertShift without
    // an insert-character string.
    if (mc.method == LastCellMethod::InsertShift && !mc.insert) {
      s.insert_on = "\x1b[4h";
      s.insert_off = "\x1b[4l";
    }
    const VideoMode mode{12, 6};
    ScreenModel model(mode);
    ScreenPainter painter(s, true, mode);
    EXPECT_EQ(painter.last_cell_method(), mc.method);
    ReplayTerminal terminal(mode.columns, mode.rows, true, mc.late_wrap);

    // The fixed seed gives the same numbers on every run, so a failure comes back at the step it
    // reports.
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 400; ++step) {
      switch (pick(6)) {
        case 0:
        case 1:
          model.write_cell(pick(mode.rows), pick(mode.columns), static_cast<uint8_t>(pick(256)), 7);
          break;
        case 2: {
          std::vector<uint8_t> run(static_cast<size_t>(pick(mode.columns) + 1),
                                   static_cast<uint8_t>('A' + pick(26)));
          // The run is 1 to 12 cells long and always ends in the last column: 5 cells start at
          // column 7 and fill 7 to 11. This reaches the right margin, and the corner cell, far
          // more often than single random cells would.
          int column = mode.columns - static_cast<int>(run.size());
          model.write_run(pick(mode.rows), column, run, 7);
          break;
        }
        case 3:
          // The region ends at the last row or the one above it, so the bottom row sometimes moves
          // and sometimes stays.
          model.scroll_up(0, mode.rows - 1 - pick(2), pick(3), 7);
          break;
        case 4:
          model.teletype(static_cast<uint8_t>(pick(3) == 0 ? '\n' : 'a' + pick(26)));
          break;
        default:
          model.set_cursor(pick(mode.rows), pick(mode.columns));
          break;
      }
      // About one step in four is drawn, so a drawing often has to cover several changes at once.
      if (pick(4) != 0) continue;
      terminal.feed(paint(painter, model));
      // A sequence the replay does not know would make the comparisons below meaningless, so it
      // fails first.
      ASSERT_TRUE(terminal.unknown.empty()) << terminal.unknown.front();
      ASSERT_EQ(terminal.scrolls, 0) << "step " << step;
      for (int r = 0; r < mode.rows; ++r) {
        std::string want = expected_row(model, r);
        std::string have = terminal.row_text(r);
        // Here the corner cell may be out of date. It is cut from both rows, each by the length of
        // its own glyph, since the two may differ in bytes.
        if (mc.method == LastCellMethod::Skipped && r == mode.rows - 1) {
          want.erase(want.size() - cp437_utf8(model.cell(r, mode.columns - 1).byte).size());
          have.erase(have.size() - terminal.glyph(r, mode.columns - 1).size());
        }
        ASSERT_EQ(have, want) << "row " << r << " after step " << step;
      }
      ASSERT_EQ(terminal.row, std::clamp(model.cursor_row(), 0, mode.rows - 1));
      ASSERT_EQ(terminal.column, std::clamp(model.cursor_column(), 0, mode.columns - 1));
    }
  }
}

// The room kept for one drawing holds the longest: every cell with another
// attribute than the cell before it and a glyph of three bytes, cleared
// first, with the cursor's look set, on the terminals that draw the most.
TEST(ScreenPainter, NoDrawingIsLongerThanTheRoomKeptForIt) {
  std::vector<std::pair<std::string, TerminalStrings>> terminals;
  for (const char* name : {"xterm-256color", "linux", "screen"}) {
    // A terminal type without an entry on this machine is passed over; the two built from the ANSI
    // strings are tested in any case.
    if (auto description = load_terminal(name, -1))
      terminals.emplace_back(name, description->strings);
  }
  TerminalStrings inserting = ansi_terminal().strings;
  inserting.margins_off = inserting.margins_on = "";
  inserting.insert_on = "\x1b[4h";
  inserting.insert_off = "\x1b[4l";
  terminals.emplace_back("ansi", ansi_terminal().strings);
  terminals.emplace_back("ansi, inserting at the corner", inserting);
  for (const auto& [name, strings] : terminals) {
    // In the 3x2 mode the parts sent once per drawing weigh most against the cells, and in 132x60
    // the cells do.
    for (VideoMode mode : {VideoMode{80, 25}, VideoMode{132, 60}, VideoMode{3, 2}}) {
      SCOPED_TRACE(name + " " + std::to_string(mode.columns) + "x" + std::to_string(mode.rows));
      ScreenModel model(mode);
      for (int r = 0; r < mode.rows; ++r) {
        for (int c = 0; c < mode.columns; ++c) {
          int i = r * mode.columns + c;
          // Bytes 176 to 223 are the shades, boxes and blocks, each three bytes in UTF-8. The
          // attribute alternates between 0x8F and 0x78 with i, which runs on across row ends, so
          // two cells drawn in succession never share one.
          model.write_cell(r, c, static_cast<uint8_t>(176 + i % 48),
                           static_cast<uint8_t>(0x8F - (i % 2) * 0x17));
        }
      }
      model.set_cursor(mode.rows - 1, mode.columns - 1);
      model.set_cursor_shape(CursorShape::LowerHalf);
      // Made only after the model is filled, so its first drawing holds the clear, every cell and
      // the cursor together.
      ScreenPainter painter(strings, true, mode);
      EXPECT_LE(paint(painter, model).size(), painter.longest_paint());
    }
  }
}

}  // namespace
}  // namespace mirdax::platform::host
