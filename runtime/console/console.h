// The console dialogue: the text screen and its model, prompts with their
// line editor and its key table, the parsing of replies, redirected standard
// input and output, and the lines the tool shows.
#pragma once

#include "runtime/errors/call_site.h"
#include "runtime/strings/byte_string.h"

namespace mirdax::runtime {

struct Runtime;

// Start-up: takes the screen size and the keyboard kind from the machine,
// hides the cursor and puts it in row 1, column 1.
void init_console(Runtime& rt);

void clear_screen(Runtime& rt, Site site = Site::current());
// Shows the prompt exactly as given and returns the accepted reply's value,
// a new result of at most 255 bytes.
ByteString prompt_line(Runtime& rt, ByteString prompt, Site site = Site::current());
void print_line(Runtime& rt, ByteString text, Site site = Site::current());

}  // namespace mirdax::runtime
