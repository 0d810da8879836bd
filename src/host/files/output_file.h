#pragma once
// An output file that the user named on the command line, written whole or not at all.

#include <cstddef>
#include <string>

namespace boxel {

// Three kinds of output, told apart when the file is opened:
// - A regular file (new or existing) is written into a temporary file beside it (one without
//   a name where the file system allows, which vanishes even when the process is killed
//   outright, else one with a short hidden name); commit() makes it durable and renames it over
//   the target, so that a reader never sees half a file and a failed write leaves an existing
//   file as it was.
// - A descriptor of this process named as a file (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is
//   written through a copy of that descriptor, as it was opened: an append stays an append,
//   and whatever it leads to (a regular file too) is never replaced.
// - Anything else that exists and is no regular file (a pipe, a FIFO, a terminal, a device) is
//   opened and written as a stream. A FIFO without a reader is waited for.
// The path is opened as given, so the kernel decides whether a symbolic link on the way may be
// followed (its protected_symlinks and protected_regular rules); a link that names no file is
// replaced like a missing file, and a link to a regular file is kept, the file it names
// replaced.
//
// A stop signal never waits on an output: a stream that has no room (a full pipe, a FIFO that
// nobody opened) is given up once a stop signal has come and the stream has made no room for a
// moment; from then on it takes nothing more, and commit() leaves it as it is (cut()).
// A file given up without commit() (an exception, an early return) is removed.
// Every failure throws OutputFileError naming the path and the reason.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The descriptor written to; -1 once the output is given up, committed or cut.
  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }
  // Written as a stream (a descriptor, pipe, FIFO or device), not replaced whole.
  bool isStream() const { return stream_; }
  // Bytes already written may be written again in place (pwrite): a temporary file of our
  // own, a device that can seek opened by its name, or a regular file behind a descriptor
  // that does not append.
  bool canRewrite() const { return rewritable_; }
  // Where the output's first byte lies in the file, for such a rewrite.
  long long start() const { return start_; }
  // A stop signal gave this stream up while it blocked: what is written to it goes nowhere.
  bool cut() const { return cut_; }

  // Writes all `size` bytes, waiting for room as long as no stop signal has come; throws on
  // failure.
  void write(const void* data, std::size_t size);
  // The same, without throwing (for callbacks of C libraries): 0, or the error number.
  int tryWrite(const void* data, std::size_t size) noexcept;
  // Finishes the file: flushes it to the disk and puts it in place. Throws on failure.
  void commit();
  // Gives the output up now: a temporary file goes, and with it the room it took.
  void abandon() noexcept;
  // Throws OutputFileError for this file with the reason of the error number.
  [[noreturn]] void fail(int errorNumber) const;

 private:
  void openDescriptor(int named);
  void openStream(int type);
  void openTemporary(const std::string& directory, unsigned mode);
  int waitForRoom() noexcept;
  int nameUnnamed();

  std::string path_;       // as the user gave it, for messages
  std::string target_;     // where the finished file goes: the path, or the file a link names
  std::string temporary_;  // the temporary file's name; empty when writing a stream or unnamed
  std::string directory_;  // the target's directory, "" or ending in '/', for temporary names
  bool unnamed_ = false;   // the temporary file has no name yet
  bool stream_ = false;
  bool shared_ = false;  // a copy of a descriptor the process was given: its flags stay as they are
  bool waits_ = false;   // a stream that can be full (not a regular file behind a descriptor)
  bool rewritable_ = false;
  bool cut_ = false;
  long long start_ = 0;
  int fd_ = -1;
};

}  // namespace boxel
