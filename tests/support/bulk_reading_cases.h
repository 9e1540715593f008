// Source scans run twice on the simulated machine, once passing over lines
// in bulk and once reading every line one by one, with everything the two
// leave behind gathered for comparison. Cases are made from a stream of
// bytes, so that the same maker serves a seeded random test and a fuzzer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "runtime/console/console.h"
#include "runtime/errors/failure.h"
#include "runtime/files/files.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"
#include "runtime/strings/strings.h"
#include "search/scan_source.h"
#include "search/search_state.h"

namespace mirdax::test {

struct ScanCase {
  std::string text;                  // the search text
  std::vector<std::string> files;    // the source files, scanned in order
  size_t lend_window = 128;          // blocks the machine lends at once
  size_t filler = 0;                 // bytes of a variable that takes string space
  bool redirected = true;            // standard output redirected, or the screen
  std::optional<size_t> read_fault;  // the read (1 for the first) that fails
  size_t read_stride = 0;            // reads stop short at multiples of it (0: never)
};

// What one run leaves behind.
struct ScanOutcome {
  std::string output;                  // standard output, or the screen and its cursor
  std::string log;                     // the search log
  std::string error;                   // the error and the report's address, or empty
  std::vector<std::string> file_ends;  // per file: the line number and source_line left
  int reads = 0;                       // reads of 512 bytes made, as counted by the machine

  friend bool operator==(const ScanOutcome&, const ScanOutcome&) = default;
};

inline std::string text_of(const runtime::Runtime& rt, runtime::ByteString s) {
  return std::string(runtime::view_of(rt, s));
}

inline std::string file_name(size_t i) {
  return "F" + std::to_string(i) + ".HC";
}

// Opens the log, scans every file as the selection pass would, and closes
// everything, as the search cycle does around them.
inline ScanOutcome run_scan(const ScanCase& c, bool bulk) {
  platform::sim::SimMachine machine;
  machine.set_current_directory("C:\\WORK");
  for (size_t i = 0; i < c.files.size(); ++i) machine.add_file(file_name(i), c.files[i]);
  machine.set_lend_window(c.lend_window);
  machine.set_read_stride(c.read_stride);
  if (c.redirected) machine.redirect_output();
  if (c.read_fault) {
    machine.inject(platform::sim::Fault::failing(platform::sim::Call::Read, ".HC",
                                                 platform::dos_error::access_denied,
                                                 static_cast<int>(*c.read_fault)));
  }
  runtime::Runtime rt(machine);
  rt.dos_version = machine.version();
  runtime::init_console(rt);
  rt.errors.input_redirected = true;
  rt.errors.output_redirected = c.redirected;
  runtime::init_string_store(rt.strings);
  rt.channels.bulk_reading = bulk;

  ScanOutcome out;
  search::SearchState st;
  auto constant = [](const std::string& s) {
    return runtime::ByteString(s.data(), static_cast<int16_t>(s.size()));
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < c.files.size(); ++i) names.push_back(file_name(i));
  try {
    std::string filler(c.filler, 'f');
    runtime::assign(rt, st.list_line, constant(filler));
    runtime::assign(rt, st.search_text, constant(c.text));
    runtime::open_file(rt, "mirdax.txt", search::log_file, runtime::OpenMode::Append);
    for (const std::string& name : names) {
      search::scan_source(rt, st, constant(name));
      out.file_ends.push_back(std::to_string(st.line_number) + ":" + text_of(rt, st.source_line));
    }
    runtime::close_all(rt);
  } catch (const runtime::RunFailure& failure) {
    out.error = std::to_string(static_cast<int>(failure.error)) + " at " +
                std::to_string(failure.address.segment) + ":" +
                std::to_string(failure.address.offset);
    out.file_ends.push_back("failed at " + std::to_string(st.line_number) + ":" +
                            text_of(rt, st.source_line));
    try {
      runtime::close_all(rt);
    } catch (const runtime::RunFailure&) {
      out.error += " then a failure closing";
    }
  }
  out.output = c.redirected ? machine.output()
                            : machine.screen_text() + "@" + std::to_string(machine.cursor_row()) +
                                  "," + std::to_string(machine.cursor_column());
  out.log = machine.file("MIRDAX.TXT").value_or("<none>");
  out.reads = machine.calls(platform::sim::Call::Read);
  return out;
}

// Bytes for a case maker: from a fuzzer's input (zeros once it is used up)
// or from a seeded generator.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteSource(uint32_t seed) : random_(seed), seeded_(true) {}

  uint8_t byte() {
    if (seeded_) return static_cast<uint8_t>(random_());
    return used_ < size_ ? data_[used_++] : 0;
  }
  // 0 to limit - 1.
  size_t below(size_t limit) {
    uint32_t value = byte();
    value = (value << 8) | byte();
    value = (value << 8) | byte();
    return limit == 0 ? 0 : value % limit;
  }
  bool used_up() const { return !seeded_ && used_ >= size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
  std::mt19937 random_;
  bool seeded_ = false;
};

// A byte of a source line: mostly plain text, now and then one of the bytes
// that line reading treats apart.
inline char line_byte(ByteSource& in, int special_odds) {
  static constexpr char plain[] = "ab;x \"(";
  static constexpr char special[] = {13, 10, 0, 26};
  if (static_cast<int>(in.below(1000)) < special_odds) return special[in.below(4)];
  return plain[in.below(sizeof plain - 1)];
}

inline size_t line_length(ByteSource& in) {
  static constexpr size_t around[] = {0, 3, 40, 254, 255, 256, 510, 512, 514, 1000, 5000, 16000};
  switch (in.below(20)) {
    case 0:
      return 29000 + in.below(4000);  // through the string store's limits
    case 1:
      return 20000 + in.below(20001);
    case 2:
    case 3:
      return around[in.below(std::size(around))] + in.below(3);
    default:
      return in.below(80);
  }
}

inline std::string line_end(ByteSource& in) {
  static const char* const ends[] = {"\r\n", "\r\n", "\r\n",   "\r\n", "\r\n",   "\r",
                                     "\n",   "\n\r", "\r\r\n", "",     "\r\n\n", "\n\r\n"};
  return ends[in.below(std::size(ends))];
}

inline ScanCase make_case(ByteSource& in, size_t budget) {
  ScanCase c;
  static constexpr char text_bytes[] = {'a', 'b', ';', 'x', ' ', '"', 13, 10, 0, 26};
  size_t text_size = in.below(8) == 0 ? 250 + in.below(8) : in.below(5);
  int text_special_odds = static_cast<int>(in.below(4));  // in 16
  for (size_t i = 0; i < text_size; ++i) {
    c.text += static_cast<int>(in.below(16)) < text_special_odds ? text_bytes[6 + in.below(4)]
                                                                 : text_bytes[in.below(6)];
  }
  c.lend_window = 1 + in.below(130);
  c.filler = in.below(4) == 0 ? in.below(30000) : 0;
  c.redirected = in.below(5) != 0;
  if (in.below(10) == 0) c.read_fault = 1 + in.below(300);
  size_t files = 1 + in.below(3);
  int special_odds = static_cast<int>(in.below(4) == 0 ? in.below(50) : in.below(3));
  for (size_t f = 0; f < files && budget > 0; ++f) {
    std::string bytes;
    while (bytes.size() < budget && !in.used_up()) {
      size_t length = std::min(line_length(in), budget);
      size_t hit_at = in.below(6) == 0 && !c.text.empty() ? in.below(length + 1) : length + 1;
      for (size_t i = 0; i < length; ++i) {
        if (i == hit_at) bytes += c.text;
        bytes += line_byte(in, special_odds);
      }
      if (hit_at == length) bytes += c.text;
      bytes += line_end(in);
      if (in.below(64) == 0) break;
    }
    if (in.below(3) == 0 && !bytes.empty())
      bytes.resize(in.below(bytes.size() + 1));  // cut anywhere
    if (in.below(8) == 0) bytes += '\x1a';
    budget -= std::min(budget, bytes.size());
    c.files.push_back(std::move(bytes));
  }
  return c;
}

}  // namespace mirdax::test
