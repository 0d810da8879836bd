#include "host/files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/output_file_error.h"
#include "base/signals.h"

namespace boxel {

namespace {

using namespace std::string_view_literals;

// How long a stream that has no room may still hold the end of a run once a stop signal has
// come: long enough for a reader that is only slow, short enough that the run still ends at
// once. Shared by every stream, so that several blocked ones cannot add up.
constexpr auto kStopGrace = std::chrono::milliseconds(50);
// How often a FIFO that nobody has opened yet is looked at again: a reader's arrival wakes
// nothing a writer could wait on.
constexpr int kReaderLookMilliseconds = 20;
// The temporary file's hidden name: short, so that it fits wherever the target's name does.
constexpr std::string_view kHiddenPrefix = ".boxel-";

// The permissions a newly created file would get: 0666 less the umask. The umask can only
// be read by setting it, so it is put straight back.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The descriptor of this process that `path` names: /dev/stdout, /dev/stderr, /dev/stdin,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N or /proc/PID/fd/N with this process's id.
std::optional<int> namedDescriptor(std::string_view path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view prefix :
       {"/dev/fd/"sv, "/proc/self/fd/"sv, "/proc/thread-self/fd/"sv, std::string_view(ownProc)}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view number = path.substr(prefix.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (number.empty() || error != std::errc{} || end != number.data() + number.size() || fd < 0) return std::nullopt;
    return fd;
  }
  return std::nullopt;
}

// The path of the file an open descriptor leads to, as the kernel resolved it.
std::optional<std::string> pathOfDescriptor(int fd) {
  std::vector<char> buffer(PATH_MAX + 1);
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() || buffer[0] != '/') return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// Milliseconds left of the grace that a stop signal leaves a blocked stream; the grace starts
// when a stream first finds itself blocked after the signal.
int graceLeft() {
  using Clock = std::chrono::steady_clock;
  static std::optional<Clock::time_point> end;
  const auto now = Clock::now();
  if (!end) end = now + kStopGrace;
  if (now >= *end) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*end - now).count());
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
  if (path_.empty()) throw OutputFileError(path_, "empty file name");
  if (const auto named = namedDescriptor(path_)) {
    openDescriptor(*named);
    return;
  }

  // The path as the kernel follows it, under its rules for links: nothing is opened for
  // writing yet, and nothing is created.
  const Descriptor probe(::open(path_.c_str(), O_PATH | O_CLOEXEC));
  if (probe.get() < 0 && errno != ENOENT) fail(errno);
  struct stat status {};
  if (probe.get() >= 0 && ::fstat(probe.get(), &status) != 0) fail(errno);
  if (probe.get() >= 0 && S_ISDIR(status.st_mode)) fail(EISDIR);
  if (probe.get() >= 0 && !S_ISREG(status.st_mode)) {
    openStream(static_cast<int>(status.st_mode & S_IFMT));
    return;
  }

  const bool exists = probe.get() >= 0;
  if (exists) {
    // Opening the file for writing through the path asks the kernel whether this may be
    // written here (permissions; a regular file of another user in a sticky directory); the
    // file exists, so nothing is created. It is then replaced where it really is: a link on
    // the way stays a link.
    const Descriptor check(::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    if (check.get() < 0) fail(errno);
    struct stat linkStatus {};
    if (::lstat(path_.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode)) {
      const auto resolved = pathOfDescriptor(check.get());
      if (!resolved) fail(ENOENT);
      target_ = *resolved;
    }
  }
  const std::size_t slash = target_.rfind('/');
  directory_ = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") fail(EISDIR);
  // A name longer than the directory takes would fail only when the finished file is put in
  // place: refuse it now, before anything is made.
  const long longestName = ::pathconf(directory_.empty() ? "." : directory_.c_str(), _PC_NAME_MAX);
  if (longestName > 0 && name.size() > static_cast<std::size_t>(longestName)) fail(ENAMETOOLONG);
  openTemporary(directory_, exists ? (status.st_mode & 07777) : newFileMode());
}

void OutputFile::openDescriptor(int named) {
  stream_ = true;
  shared_ = true;
  const int flags = ::fcntl(named, F_GETFL);
  if (flags < 0) fail(errno);
  if ((flags & O_ACCMODE) == O_RDONLY) fail(EBADF);
  fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) fail(errno);
  // A regular file written from where the descriptor stands (not appended to) can have what
  // was written there filled in at the end.
  struct stat status {};
  const bool regular = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
  waits_ = !regular;
  if ((flags & O_APPEND) == 0 && regular) {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    rewritable_ = at >= 0;
    start_ = at;
  }
}

void OutputFile::openStream(int type) {
  stream_ = true;
  waits_ = true;
  // The stream's own open file, never blocking: a full pipe waits in waitForRoom(), where a
  // stop signal is seen.
  const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  while ((fd_ = ::open(path_.c_str(), flags)) < 0) {
    const int error = errno;
    if (error == EINTR) continue;
    // A FIFO that nobody reads yet: wait for a reader as a blocking open would, but give way
    // to a stop signal.
    if (error != ENXIO || type != S_IFIFO) fail(error);
    if (stopSignal() != 0) {
      cut_ = true;
      return;
    }
    pollfd wake{stopSignalWakeFd(), POLLIN, 0};
    ::poll(&wake, wake.fd >= 0 ? 1 : 0, kReaderLookMilliseconds);
  }
  // A device that can seek is written from its start, which may be written again.
  struct stat status {};
  rewritable_ = type == S_IFBLK && ::fstat(fd_, &status) == 0;
}

void OutputFile::openTemporary(const std::string& directory, unsigned mode) {
  // A file with no name yet, beside the target, where the file system can make one: it vanishes
  // with the process however that ends, and is given its name only by commit(). Elsewhere a
  // short hidden name beside the target; on the same file system either way, so that the final
  // rename() is atomic.
  struct stat proc {};
  if (::stat("/proc/self/fd", &proc) == 0)
    fd_ = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    std::string pattern = directory + std::string(kHiddenPrefix) + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    temporary_ = buffer.data();
  }
  unnamed_ = temporary_.empty();
  rewritable_ = true;

  // The temporary file is private to its owner; give it what the target would have had.
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    const int error = errno;
    abandon();
    fail(error);
  }
}

// An unnamed file gets a short hidden name of its own only now, just before it replaces the
// target.
int OutputFile::nameUnnamed() {
  const std::string source = "/proc/self/fd/" + std::to_string(fd_);
  for (unsigned attempt = 0;; ++attempt) {
    std::string candidate =
        directory_ + std::string(kHiddenPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST || attempt == 100) return errno;
  }
}

OutputFile::~OutputFile() { abandon(); }

// Waits until the stream takes more, or gives it up (0 and cut_ set) when a stop signal has come
// and the grace it leaves has passed. Returns 0, or the error number of a failed wait.
int OutputFile::waitForRoom() noexcept {
  for (;;) {
    const bool stopping = stopSignal() != 0;
    const int timeout = stopping ? graceLeft() : -1;
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {stopSignalWakeFd(), POLLIN, 0}};
    // Once stopping the wake descriptor stays readable: only the stream is watched then.
    const nfds_t count = !stopping && fds[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0 && errno != EINTR) return errno;
    // Room, or an end the next write will report (a reader gone: EPIPE).
    if (ready > 0 && fds[0].revents != 0) return 0;
    if (stopping && ready == 0) {
      cut_ = true;
      return 0;
    }
  }
}

int OutputFile::tryWrite(const void* data, std::size_t size) noexcept {
  if (cut_) return 0;
  if (fd_ < 0) return EBADF;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    std::size_t piece = size;
    if (waits_) {
      if (const int error = waitForRoom(); error != 0) return error;
      if (cut_) return 0;
      // A descriptor shared with others blocks; after poll() found room, a piece of at most
      // PIPE_BUF bytes goes into a pipe without waiting.
      if (shared_) piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    const ssize_t written = ::write(fd_, bytes, piece);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

void OutputFile::write(const void* data, std::size_t size) {
  if (const int error = tryWrite(data, size); error != 0) fail(error);
}

void OutputFile::commit() {
  if (cut_) {
    abandon();
    return;
  }
  if (fd_ < 0) fail(EBADF);
  // Flush to the disk before the rename, so that a crash cannot leave an empty file in place
  // of the old one. Pipes and terminals cannot be flushed, and need not be.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  if (unnamed_) {
    if (const int error = nameUnnamed(); error != 0) {
      abandon();
      fail(error);
    }
    unnamed_ = false;
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int error = errno;
    abandon();
    fail(error);
  }
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    abandon();
    fail(error);
  }
  temporary_.clear();
}

void OutputFile::fail(int errorNumber) const { throw OutputFileError(path_, std::strerror(errorNumber)); }

void OutputFile::abandon() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace boxel
