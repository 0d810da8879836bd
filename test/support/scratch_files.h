#pragma once
// Files for tests: a scratch directory of a test's own, and a file read back whole.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace boxel::test {

namespace fs = std::filesystem;

// A directory of its own under /tmp, removed with everything in it when the object goes.
// ctest runs tests as processes side by side: each gets a name no other has.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/boxel_test_XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Empty when no directory could be made.
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // Every name in the directory, sorted: to show that nothing (no temporary file) was left.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path path_;
};

// Every byte of the file (or of what a named pipe delivers until its writer closes it); empty
// when it cannot be opened.
inline std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes (or replaces) the file with exactly `text` in it; false when that fails.
inline bool writeWhole(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out.flush());
}

#ifdef BOXEL_SOURCE_DIR
// A file of the source tree, by its path from the top; empty when it is not there.
inline std::string sourceFile(const std::string& path) { return readWhole(fs::path(BOXEL_SOURCE_DIR) / path); }
#endif

}  // namespace boxel::test
