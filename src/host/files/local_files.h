#pragma once
// The command line's look at the machine's files: key files read from the file system or
// standard input, and outputs compared by the file they lead to.

#include "app/command_line_files.h"

namespace boxel {

class LocalFiles final : public CommandLineFiles {
 public:
  std::variant<std::string, FileProblem> readKeyFile(const std::string& path, std::size_t most) const override;
  bool sameOutput(const std::string& a, const std::string& b) const override;
  std::string outputRefusal(const std::string& path) const override;
};

}  // namespace boxel
