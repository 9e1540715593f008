// The lines of a text file by the reading rules, one byte at a time, written
// apart from the run time's reading, for the tests to check that reading
// against: CR ends a line unless LF bytes came before it in the line (bytes 0
// between do not count), the LF after an ending CR is used up, byte 0 is
// dropped and byte 26 ends the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirdax::test_support {

inline std::vector<std::string> lines_by_the_rules(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    std::string line;
    bool after_line_feed = false;
    while (at < text.size()) {
      const char byte = text[at++];
      if (byte == '\r' && !after_line_feed) {
        if (at < text.size() && text[at] == '\n') ++at;
        break;
      }
      if (byte == '\0') continue;  // as if it were not there
      after_line_feed = byte == '\n';
      line += byte;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace mirdax::test_support
