/*
 * Compares each argument in turn with four fixed spellings; the first match prints one constant
 * text and ends the scan with true.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string_view>

namespace mirdax::app {

namespace {

constexpr std::string_view usage =
    "Usage: mirdax [--help | --version]\n"
    "\n"
    "Asks for a search text and searches, byte for byte, the .hc source files\n"
    "that the project list progs.src in the current directory names. Every hit\n"
    "is shown and appended to the search log mirdax.txt there; the side file\n"
    "ents.txt is left empty. Replies may come from standard input, each ending\n"
    "with CR, and the screen's lines may go to standard output.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the name and version and end\n"
    "\n"
    "Any other argument is ignored. The manual: man mirdax\n";

// The macro must expand to a string literal, because the three pieces are joined at compile time.
constexpr std::string_view version = "mirdax " MIRDAX_VERSION "\n";

void write_out(std::string_view text) {
  // The size is passed along because a string_view need not end in a zero byte.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

bool answer_help_or_version(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Whole arguments are compared, so "-hV" matches nothing; for "x -V -h" the version is printed
    // and "-h" is never reached.
    if (argument == "--help" || argument == "-h") {
      write_out(usage);
      return true;
    }
    if (argument == "--version" || argument == "-V") {
      write_out(version);
      return true;
    }
  }
  return false;
}

}  // namespace mirdax::app
