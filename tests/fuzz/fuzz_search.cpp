// A whole search on the simulated machine over random projects: a project
// list made of names and comment markers, a few source files of random
// lines, a search text; the log, the side file and standard output are what
// the models of lines, selection and names together give.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"

namespace mirdax::fuzz {
namespace {

// The names a list may use, and the DOS name each file is kept under; the
// last one is never made.
constexpr std::array<std::string_view, 5> names{"a.hc", "b.hc", "cc.hc", "parser_tables.hc",
                                                "gone.hc"};
// Runs parallel to the first four names. A list entry finds its file only when the model resolves
// it to exactly one of these full names, which are the keys of the file map.
constexpr std::array<std::string_view, 4> kept_as{"C:\\WORK\\A.HC", "C:\\WORK\\B.HC",
                                                  "C:\\WORK\\CC.HC", "C:\\WORK\\PARSER~1.HC"};
// Joined at random with the names, these pieces build comments, split lines and altered names: //
// before a.hc gives //a.hc, and x after it gives a.hcx.
constexpr std::array<std::string_view, 9> list_words{"//",   "/*", "*/", " ",   "x",
                                                     "\r\n", "\n", "\r", "\x1a"};

// A rule line of the log: 54 characters and the line end, 56 bytes in all.
std::string stars(char c) {
  return std::string(54, c) + "\r\n";
}

// The text that the program's error report must carry for the model's error number.
std::string message(int error) {
  switch (error) {
    case 53:
      return "File not found";
    case 62:
      return "Input past end of file";
    case 64:
      return "Bad file name";
    case 76:
      return "Path not found";
    default:
      return "error " + std::to_string(error);
  }
}

}  // namespace
}  // namespace mirdax::fuzz

// The models work out the log and the standard output first; then the whole program runs on a
// machine holding the same files and replies, and both results are compared with the prediction.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirdax;
  using namespace mirdax::fuzz;
  FuzzedDataProvider in(data, size);
  // The search text has one to three letters drawn from the same three that fill the source files,
  // so that hits are common.
  std::string text;
  for (int i = in.ConsumeIntegralInRange(1, 3); i > 0; --i)
    text += in.PickValueInArray({'a', 'b', 'c'});
  std::map<std::string, std::string> files;  // full name: bytes
  for (std::string_view full : kept_as) {
    if (in.ConsumeBool()) {
      std::string bytes;
      // CR stands twice among the nine choices, so it is drawn twice as often as any other byte.
      for (int i = in.ConsumeIntegralInRange(0, 40); i > 0; --i) {
        bytes += in.PickValueInArray({'a', 'b', 'c', ' ', '\r', '\n', '\r', '\x1a', '\0'});
      }
      files[std::string(full)] = bytes;
    }
  }
  std::string list;
  // The list takes whatever input is left, so it must be drawn last. Each turn uses up at least
  // one byte, which ends the loop.
  while (in.remaining_bytes() > 0) {
    if (in.ConsumeBool()) {
      list += names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
    } else {
      list += list_words[in.ConsumeIntegralInRange<size_t>(0, list_words.size() - 1)];
    }
  }

  // The model.
  std::string log = stars('*') + "Searching for: " + text + "\r\n" + stars('*') + "\r\n";
  std::string out = "Search for:" + text + "\r\n";
  const std::vector<std::string> lines = test_support::lines_by_the_rules(list);
  // A list without a single line ends the search with error 62 before any entry is looked at.
  int error = lines.empty() ? 62 : 0;
  bool found = false;
  bool either_path_error = false;  // a name with a path: not found or path not found
  if (error == 0) {
    // Entries are taken in list order and the first error stops the pass. Hits from earlier
    // entries stay in the expected log and output.
    for (const std::string& entry : model_entries(lines)) {
      ModelName resolved = model_resolve(entry, "WORK");
      if (resolved.error != 0) {
        error = resolved.error;
        break;
      }
      auto file = files.find(resolved.full_name);
      if (file == files.end()) {
        error = 53;
        either_path_error = resolved.full_name.find_first_of("\\/", 8) != std::string::npos;
        break;
      }
      const std::vector<std::string> source = test_support::lines_by_the_rules(file->second);
      for (size_t n = 0; n < source.size(); ++n) {
        // A line counts once however often it holds the text, and lines are numbered from 1.
        if (source[n].find(text) == std::string::npos) continue;
        const std::string hit =
            "Found \"" + text + "\" in: " + entry + "(" + std::to_string(n + 1) + ")\r\n";
        log += hit;
        out += hit;
        found = true;
      }
    }
  }
  // Only a search that runs to its end writes the closing part. The not-found line speaks for all
  // the files together, not for each one.
  if (error == 0) {
    if (!found) {
      log += "\"" + text + "\" not found\r\n";
      out += "\"" + text + "\" not found\r\n";
    }
    log += "\r\n" + stars('-') + "End of search for: " + text + "\r\n" + stars('-') + "\r\n";
    out += "Search another string? (y,n)n\r\n";
  }

  platform::sim::SimMachine machine;
  machine.set_current_directory("C:\\WORK");
  machine.add_file("C:\\WORK\\PROGS.SRC", list);
  for (const auto& [full, bytes] : files) machine.add_file(full, bytes);
  // The first reply is the search text, the second answers the question about another search.
  machine.redirect_input(text + "\r\nn\r\n");
  machine.redirect_output();
  const int status = runtime::run_program(machine, search::search_cycle);

  const std::string context = "list " + shown(list) + " text " + text;
  // The exit status must be 0 even when the model expects an error, and the checks on handles and
  // the side file hold for both cases too.
  check(status == 0, "exit status " + std::to_string(status) + ": " + context);
  check(machine.open_handles() == 0, "a handle is left open: " + context);
  // A side file that does not exist fails here as well, since an absent value is not equal to an
  // empty string.
  check(machine.file("C:\\WORK\\ENTS.TXT") == "", "the side file is not empty: " + context);
  const std::string got_log = machine.file("C:\\WORK\\MIRDAX.TXT").value_or("(none)");
  check(got_log == log, "log\n" + shown(got_log) + "\nmodel\n" + shown(log) + "\n" + context);
  const std::string& got = machine.output();
  if (error == 0) {
    check(got == out, "output\n" + shown(got) + "\nmodel\n" + shown(out) + "\n" + context);
  } else {
    const std::string report = " in module MIRDAX   at address ";
    // The report must follow directly after the output predicted so far.
    bool matches = got.rfind(out + "\r\n" + message(error) + report, 0) == 0 ||
                   (either_path_error && got.rfind(out + "\r\n" + message(76) + report, 0) == 0);
    // Exactly 11 bytes must follow the report text. Their values are not compared, only their
    // number, so nothing more may be printed after the error.
    check(matches && got.size() == got.find(report, out.size()) + report.size() + 9 + 2,
          "output\n" + shown(got) + "\nmodel error " + std::to_string(error) + " after\n" +
              shown(out) + "\n" + context);
  }
  return 0;
}
