#pragma once
// The command line read as the desktop program reads it, from a list of arguments (the
// program's name goes in front), with the machine's files behind it.

#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "host/files/local_files.h"

namespace boxel::test {

inline std::variant<Options, UsageError> parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"boxel"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);  // as the system hands argv over
  return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), LocalFiles());
}

}  // namespace boxel::test
