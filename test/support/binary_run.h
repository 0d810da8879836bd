#pragma once
// For the tests that run the built program: the boxel binary started with arguments (no shell
// involved), its exit status and standard error read back.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_files.h"

extern char** environ;

namespace boxel::test {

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
  run.errors = readWhole(errorsPath);
  return run;
}

}  // namespace boxel::test
