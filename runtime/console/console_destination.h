// Run-time private: where the dialogue's own output goes. The prompt, the
// lines of print_line, "Redo from start" and a shown error message go to the
// screen, or to standard output when it is redirected; there every byte is
// written on its own and a newline is CR LF.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirdax::runtime {

struct Runtime;

void dialogue_write(Runtime& rt, std::string_view text);
void dialogue_newline(Runtime& rt);
// A newline first when a text of this length does not fit the rest of the
// row and the cursor is not in column 1.
void dialogue_line_start(Runtime& rt, size_t length);

// Bytes straight to standard output, as one write of one byte for each.
void standard_output_write(Runtime& rt, std::string_view text);

}  // namespace mirdax::runtime
