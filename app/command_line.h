// The command line. The DOS tool read none, so every argument is ignored,
// except the two requests that a Linux command answers.
#pragma once

namespace mirdax::app {

// Writes the usage for --help or -h, or the name and version for --version
// or -V, to standard output, and returns true: the program then ends at
// once, before the screen or any file is touched. The first of these that
// stands on the command line is answered. False when none stands there.
bool answer_help_or_version(int argc, char** argv);

}  // namespace mirdax::app
