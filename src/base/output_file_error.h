#pragma once
// A file the user asked for (a screenshot, a recording) could not be written.

#include <stdexcept>
#include <string>

namespace boxel {

// what() reads "cannot write PATH: REASON", one line, ready to print after "boxel: ".
class OutputFileError : public std::runtime_error {
 public:
  OutputFileError(const std::string& path, const std::string& reason)
      : std::runtime_error("cannot write " + printable(path) + ": " + reason), path_(path) {}
  const std::string& path() const { return path_; }

 private:
  // Control characters in a file name would break the message's single line.
  static std::string printable(std::string text) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
  }

  std::string path_;
};

}  // namespace boxel
