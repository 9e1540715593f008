// A file of /proc that reads short long before its end: the tests of files
// that end only at a read of no byte search or read it against its bytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace mirdax::test {

struct ShortReadingFile {
  std::string path;
  std::string bytes;  // the whole file, as read to its end
  size_t first_read;  // the count its first read of 64 KiB gave, short of the whole
};

// The file, or nothing with the reason in `why` where this system has no
// such file to read.
inline std::optional<ShortReadingFile> short_reading_file(std::string& why) {
  ShortReadingFile file{"/proc/crypto", {}, 0};
  std::ifstream in(file.path, std::ios::binary);
  const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (!in || fd < 0) {
    if (fd >= 0) close(fd);
    why = file.path + " cannot be read here";
    return std::nullopt;
  }
  std::stringstream all;
  all << in.rdbuf();
  file.bytes = all.str();
  std::string first(64 * 1024, '\0');
  const ssize_t got = read(fd, first.data(), first.size());
  close(fd);
  if (got <= 0 || static_cast<size_t>(got) >= file.bytes.size()) {
    why = file.path + " does not read short here, so it shows nothing";
    return std::nullopt;
  }
  file.first_read = static_cast<size_t>(got);
  return file;
}

}  // namespace mirdax::test
