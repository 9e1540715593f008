// read_line and at_end over arbitrary file bytes: the lines are the bytes
// less those that reading drops, split where reading splits, in either order
// of reading; a line too long for a value ends with the right error. The
// first byte chooses the order and whether the rest is taken as it stands or
// as runs (a marker byte, a count and a byte), so that short inputs make the
// long lines that reach the limits of the string store.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "runtime/files/files.h"

namespace {

constexpr unsigned char run_marker = 0xFE;

std::string file_bytes(const uint8_t* data, size_t size, bool runs) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    if (runs && data[i] == run_marker && i + 2 < size) {
      bytes.append((data[i + 1] + 1u) * 64u, static_cast<char>(data[i + 2]));
      i += 2;
    } else {
      bytes += static_cast<char>(data[i]);
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirdax;
  using namespace mirdax::fuzz;
  if (size == 0) return 0;
  const bool test_first = (data[0] & 1) != 0;  // the source scan's order; else the count's
  const std::string bytes = file_bytes(data + 1, size - 1, (data[0] & 2) != 0);
  const std::vector<std::string> lines = test_support::lines_by_the_rules(bytes);

  platform::sim::SimMachine machine;
  machine.add_file("C:\\LINES.TXT", bytes);
  runtime::Runtime rt(machine);
  start_runtime(rt);
  check(!error_of([&] { runtime::open_file(rt, "lines.txt", 1, runtime::OpenMode::Input); }),
        "open failed");

  size_t read = 0;
  auto read_one = [&] {
    std::string line;
    std::optional<runtime::RunError> error = error_of([&] {
      runtime::ByteString value = runtime::read_line(rt, 1);
      line = std::string(runtime::view_of(rt, value));
      runtime::release(rt, value);
    });
    if (read == lines.size()) {
      check(error == runtime::RunError::InputPastEndOfFile, "a read past the last line");
      return false;
    }
    const size_t length = lines[read].size();
    if (error) {
      // Past 32766 bytes a line is no value; from about half the store on,
      // the line so far and the joined line may not both fit.
      const bool too_long = length > 32766 && (error == runtime::RunError::IllegalFunctionCall ||
                                               error == runtime::RunError::OutOfStringSpace);
      const bool no_room = length > 28000 && error == runtime::RunError::OutOfStringSpace;
      check(too_long || no_room, "line " + std::to_string(read) + " of " + std::to_string(length) +
                                     " bytes: error " + std::to_string(static_cast<int>(*error)));
      return false;
    }
    check(length <= 32766, "a line of " + std::to_string(length) + " bytes was read");
    check(line == lines[read], "line " + std::to_string(read) + " is\n" + shown(line) +
                                   "\nmodel\n" + shown(lines[read]));
    ++read;
    return true;
  };
  auto end_is = [&](bool expected) {
    bool end = false;
    check(!error_of([&] { end = runtime::at_end(rt, 1); }), "at_end failed");
    check(end == expected, "at_end after " + std::to_string(read) + " of " +
                               std::to_string(lines.size()) + " lines");
    return end;
  };

  if (test_first) {
    while (!end_is(read == lines.size()) && read_one()) {
    }
  } else {
    while (read_one() && !end_is(read == lines.size())) {
    }
  }
  check(!error_of([&] { runtime::close_all(rt); }), "closing failed");
  check(machine.open_handles() == 0, "a handle is left open");
  return 0;
}
