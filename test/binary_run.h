#pragma once
// Shared by the tests that run the built program: a scratch directory, and the boxel binary
// started with arguments (no shell involved), its exit status and standard error read back.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace boxel::testing {

namespace fs = std::filesystem;

// A directory of its own under /tmp, removed with the object.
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

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

struct BinaryRun {
  int status = -1;     // the exit status, or -1 when the binary did not exit normally
  std::string errors;  // what it wrote on standard error
};

// Runs the boxel binary with `args` (no shell involved); standard output is discarded.
inline BinaryRun runBoxelBinary(const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path errorsPath = scratch / "stderr.txt";
  std::vector<char*> argv;
  std::string program = BOXEL_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  BinaryRun run;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  std::ifstream in(errorsPath, std::ios::binary);
  run.errors.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

}  // namespace boxel::testing
