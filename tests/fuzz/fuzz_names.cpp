// resolve_name over arbitrary bytes: the same outcome as the model (device,
// full name or error number), and a full name that is upper case, at most
// 129 bytes and short in each component. The first byte picks the current
// directory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "runtime/names/names.h"

namespace {

// The first input byte, taken modulo four, picks an entry: byte 6 gives index 2, the two-level
// directory WORK\SUB.DIR.
constexpr std::array<std::string_view, 4> directories{"", "WORK", "WORK\\SUB.DIR",
                                                      "ABCDEFGH\\IJ.KLM\\N\\OPQRSTUV\\W"};

// Gives the device as the text that the model's device field is compared with. The caller keeps
// Disk away from here, and a device without a case of its own comes out as empty text.
const char* device_word(mirdax::runtime::DeviceWord device) {
  using mirdax::runtime::DeviceWord;
  switch (device) {
    case DeviceWord::Kybd:
      return "KYBD";
    case DeviceWord::Scrn:
      return "SCRN";
    case DeviceWord::Cons:
      return "CONS";
    case DeviceWord::Com1:
      return "COM1";
    case DeviceWord::Com2:
      return "COM2";
    case DeviceWord::Lpt1:
      return "LPT1";
    case DeviceWord::Lpt2:
      return "LPT2";
    case DeviceWord::Lpt3:
      return "LPT3";
    case DeviceWord::Pipe:
      return "PIPE";
    default:
      return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirdax;
  using namespace mirdax::fuzz;
  if (size == 0) return 0;
  const std::string_view directory = directories[data[0] % directories.size()];
  // The length is passed explicitly, so 0 bytes inside the name are kept and reach both the run
  // time and the model.
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);

  platform::sim::SimMachine machine;
  machine.set_current_directory("C:\\" + std::string(directory));
  runtime::Runtime rt(machine);
  start_runtime(rt);
  runtime::ResolvedName resolved;
  // A refused name arrives as an error value instead of an exception. The release is then skipped,
  // which does not matter because the run time lasts for this one input only.
  std::optional<runtime::RunError> error = error_of([&] {
    runtime::ByteString value = runtime::make_result(rt, name);
    resolved = runtime::resolve_name(rt, value);
    runtime::release(rt, value);
  });
  // One kind of outcome is filled in: the error number, the device with its text, or the full
  // name. The model's answer has the same shape, so a single comparison covers all three.
  ModelName got;
  if (error) {
    got.error = static_cast<int>(*error);
  } else if (resolved.device != runtime::DeviceWord::Disk) {
    got.device = device_word(resolved.device);
    got.device_text = resolved.device_text;
  } else {
    got.full_name = resolved.full_name;
  }
  const ModelName expected = model_resolve(name, directory);
  check(got == expected, "name " + shown(name) + " in \\" + std::string(directory) + ": error " +
                             std::to_string(got.error) + " device " + got.device + " " +
                             shown(got.full_name) + "; model error " +
                             std::to_string(expected.error) + " device " + expected.device + " " +
                             shown(expected.full_name));
  // These checks do not lean on the model, so a mistake that the model and the run time share can
  // still be caught.
  if (!got.full_name.empty()) {
    const std::string& full = got.full_name;
    check(full.size() <= 129, "longer than 129 bytes");
    check(full.size() >= 2 && full[1] == ':', "no drive");
    for (char c : full) check(!(c >= 'a' && c <= 'z'), "not upper case: " + shown(full));
    // Index 2 is the separator after the drive, and each component starts one past at. In
    // C:\WORK\A.HC the next separator is at 7, which gives WORK; the search from 8 finds none, so
    // A.HC is the rest and at becomes the size, 12.
    size_t at = 2;
    while (at < full.size()) {
      size_t end = full.find_first_of("\\/", at + 1);
      std::string_view component =
          std::string_view(full).substr(at + 1, end == std::string::npos ? end : end - at - 1);
      check(component != "." && component != "..", "a dot component: " + shown(full));
      check(component.empty() || is_short_component(component),
            "not a short component: " + shown(full));
      at = end == std::string::npos ? full.size() : end;
    }
  }
  return 0;
}
