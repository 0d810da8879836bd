#pragma once
// What reading the command line needs of the machine's files, handed in by whoever reads it:
// the program itself opens none. The desktop's host answers from the file system
// (host/files/local_files.h); a build that has no files (the page) answers with noFiles().

#include <cstddef>
#include <string>
#include <variant>

namespace boxel {

// Why a file could not be read, as a message goes on after the option: "cannot read: REASON".
struct FileProblem {
  std::string reason;
};

class CommandLineFiles {
 public:
  virtual ~CommandLineFiles() = default;

  // The text of a key file, or of standard input for "-", read no further than `most` + 1
  // bytes (so that the reader can tell a file beyond its limit, and an endless input stops).
  virtual std::variant<std::string, FileProblem> readKeyFile(const std::string& path, std::size_t most) const = 0;
  // True when the two outputs would end up in one file, so that only the one written last
  // would be kept. A device that takes any number of them (/dev/null) is never the same.
  virtual bool sameOutput(const std::string& a, const std::string& b) const = 0;
  // Why no file of this name can ever be written (a name longer than its directory takes),
  // empty when it may be: checked before the run, so that a recording is not made in vain.
  virtual std::string outputRefusal(const std::string& path) const = 0;
};

// For a build without files: no key file can be read, outputs are the same only when they are
// named alike, and no name is refused.
const CommandLineFiles& noFiles();

}  // namespace boxel
