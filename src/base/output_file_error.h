#pragma once
// A file the user asked for (a screenshot, a recording) could not be written.

#include <stdexcept>
#include <string>

#include "base/printable.h"

namespace boxel {

// what() reads "cannot write PATH: REASON", one line, ready to print after "boxel: ".
class OutputFileError : public std::runtime_error {
 public:
  OutputFileError(const std::string& path, const std::string& reason)
      : std::runtime_error("cannot write " + printable(path) + ": " + reason),
        path_(path) {}
  // For a writer whose own error already reads "cannot write PATH: REASON".
  static OutputFileError withMessage(const std::string& path, const std::string& message) {
    return OutputFileError(path, message, 0);
  }
  const std::string& path() const { return path_; }

 private:
  OutputFileError(const std::string& path, const std::string& message, int)
      : std::runtime_error(message),
        path_(path) {}

  std::string path_;
};

}  // namespace boxel
