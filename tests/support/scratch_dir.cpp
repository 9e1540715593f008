/*
 * Gives a test its own directory tree under /tmp and removes it at the end. The constructor makes
 * the directory, and the other members reach files by joining a relative name to its path through
 * at. copy_demo fills such a directory from the demo folder by way of write.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mirdax::test_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char name[] = "/tmp/mdxXXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::at(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
  const fs::path file = at(name);
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so this one test covers both.
  if (!stream) throw std::runtime_error("cannot write " + file.string());
}

std::optional<std::string> ScratchDir::read(std::string_view name) const {
  std::ifstream stream(at(name), std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool ScratchDir::exists(std::string_view name) const {
  return fs::exists(at(name));
}

void copy_demo(const ScratchDir& dir, std::string_view folder) {
  const std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
  for (const auto& entry : fs::directory_iterator(MIRDAX_DEMO_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "mirdax.txt" || name == "ents.txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    dir.write(prefix + name,
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
}

}  // namespace mirdax::test_support
