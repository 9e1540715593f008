// The host's DOS view of one directory over arbitrary sets of host names:
// every entry has one DOS name, unique ignoring case and a valid short name;
// a name that is already short and unique stands as itself; the aliases of
// one stem are numbered from 1 in byte order of their host names; and every
// entry is found by its DOS name in any case, through a real directory.
// Names are the input split at byte 0 and "/".
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/models.h"
#include "platform/host/fs/dos_names.h"
#include "platform/host/fs/host_fs_directory_views.h"

namespace {

namespace host = mirdax::platform::host;
using mirdax::fuzz::check;
using mirdax::fuzz::shown;

std::string upper(std::string_view name) {
  std::string u(name);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return u;
}

// A short name as DOS takes it: the short form, no byte below 32 and none
// that DOS refuses (a blank is no such byte), no lower-case letter.
bool valid_dos_name(std::string_view name) {
  if (!mirdax::fuzz::is_short_component(name) || name.back() == '.') return false;
  for (unsigned char c : name) {
    if (c < 32 || std::string_view("\"+,:;<=>[]|*?/\\").find(static_cast<char>(c)) !=
                      std::string_view::npos) {
      return false;
    }
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

// A scratch directory for the lookups through the disk, made once.
const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirdax-fuzz-view-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::set<std::string> unique;
  size_t at = 0;
  while (at <= input.size()) {
    size_t end = input.find_first_of(std::string_view("\0/", 2), at);
    if (end == std::string::npos) end = input.size();
    std::string name = input.substr(at, end - at);
    if (!name.empty() && name != "." && name != ".." && name.size() <= 255) unique.insert(name);
    at = end + 1;
  }
  const std::vector<std::string> names(unique.begin(), unique.end());
  const std::vector<host::DosEntry> view = host::dos_view(names);

  check(view.size() == names.size(), "not one entry for each host name");
  std::set<std::string> dos_names;
  std::map<std::string, std::vector<std::pair<std::string, int>>> numbered;  // stem: host, number
  for (const host::DosEntry& entry : view) {
    check(unique.count(entry.host_name) == 1, "an entry for no host name");
    check(valid_dos_name(entry.dos_name), "not a valid short name: [" + shown(entry.dos_name) +
                                              "] for [" + shown(entry.host_name) + "]");
    check(dos_names.insert(entry.dos_name).second, "two entries share " + shown(entry.dos_name));
    const std::string own = upper(entry.host_name);
    if (entry.dos_name == own) continue;
    // The number follows the last "~" of the base; the extension may hold one.
    const size_t tilde = entry.dos_name.rfind('~', entry.dos_name.find('.'));
    check(tilde != std::string::npos, "neither itself nor an alias: " + shown(entry.host_name) +
                                          " as " + shown(entry.dos_name));
    size_t dot = entry.dos_name.find('.', tilde);
    const std::string digits = entry.dos_name.substr(
        tilde + 1, dot == std::string::npos ? std::string::npos : dot - tilde - 1);
    check(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos,
          "alias without a number: " + shown(entry.dos_name));
    const std::string stem = entry.dos_name.substr(0, tilde) + "|" +
                             (dot == std::string::npos ? "" : entry.dos_name.substr(dot));
    numbered[stem].push_back({entry.host_name, std::stoi(digits)});
  }
  // A host name that is short, valid and unique ignoring case keeps it.
  std::map<std::string, int> by_upper;
  for (const std::string& name : names) ++by_upper[upper(name)];
  for (const host::DosEntry& entry : view) {
    const std::string own = upper(entry.host_name);
    if (valid_dos_name(own) && by_upper[own] == 1) {
      check(entry.dos_name == own, shown(entry.host_name) + " is not seen as itself");
    }
  }
  // Within one alias stem and digit count, numbers rise with the host names.
  for (auto& [stem, members] : numbered) {
    std::map<size_t, std::vector<std::pair<std::string, int>>> by_width;
    for (const auto& m : members) by_width[std::to_string(m.second).size()].push_back(m);
    for (auto& [width, group] : by_width) {
      std::sort(group.begin(), group.end());
      for (size_t i = 1; i < group.size(); ++i) {
        check(group[i - 1].second < group[i].second,
              "numbers not in byte order: " + shown(group[i - 1].first) + " ~" +
                  std::to_string(group[i - 1].second) + ", " + shown(group[i].first) + " ~" +
                  std::to_string(group[i].second));
      }
    }
  }

  // Through a real directory: each entry is found by its DOS name, in upper
  // and lower case.
  const std::filesystem::path dir = scratch() / "d";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  std::vector<std::string> made;
  for (const std::string& name : names) {
    std::ofstream(dir / name).put('x');
    if (std::filesystem::exists(dir / name)) made.push_back(name);
  }
  if (made.size() == names.size()) {
    host::DirectoryViews views;
    for (const host::DosEntry& entry : view) {
      for (const std::string& form : {entry.dos_name, host::lower_case(entry.dos_name)}) {
        const host::DirectoryViews::Lookup found = views.find(dir.string(), form);
        check(found.error == 0 && found.host_name == entry.host_name,
              shown(form) + " does not find " + shown(entry.host_name));
      }
      // The host name, where it can be a DOS name, finds it or an entry
      // whose name differs from it only in case.
      if (!valid_dos_name(upper(entry.host_name))) continue;
      const host::DirectoryViews::Lookup found = views.find(dir.string(), entry.host_name);
      check(found.error == 0 && found.host_name &&
                host::same_ignoring_case(*found.host_name, entry.host_name),
            "the host name " + shown(entry.host_name) + " finds nothing of its own");
    }
  }
  return 0;
}
