#pragma once
// An output file that the user named on the command line, written whole or not at all.

#include <string>

namespace boxel {

// Opening a regular file (new or existing) opens a temporary file beside it (one without a name
// where the file system allows, which vanishes even when the process is killed outright);
// commit() makes it durable, names it and renames it over the target, so that a reader never sees half a file and a
// failed write leaves an existing file as it was. A target that exists but is not a regular
// file (a pipe, a terminal, /dev/stdout) is written directly, since it cannot be replaced.
// A file given up without commit() (an exception, an early return) is removed.
// Every failure throws OutputFileError naming the path and the reason.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }

  // Writes all `size` bytes, retrying short writes; throws on failure.
  void write(const void* data, std::size_t size);
  // Finishes the file: flushes it to the disk and puts it in place. Throws on failure.
  void commit();
  // Throws OutputFileError for this file with the reason of the error number.
  [[noreturn]] void fail(int errorNumber) const;

 private:
  void discard() noexcept;
  std::string hiddenName() const;
  int nameUnnamed(int fd);

  std::string path_;       // as the user gave it, for messages
  std::string target_;     // where the finished file goes (a symbolic link resolved)
  std::string temporary_;  // the temporary file's name; empty when writing directly or unnamed
  std::string directory_;  // the target's directory and name, for the temporary file's name
  std::string name_;
  bool unnamed_ = false;  // the temporary file has no name yet
  int fd_ = -1;
};

}  // namespace boxel
