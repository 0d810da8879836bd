#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/output_file_error.h"

namespace boxel {

namespace {

// The permissions a newly created file would get: 0666 less the umask. The umask can only
// be read by setting it, so it is put straight back.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file a symbolic link finally names, so that the link itself stays in place.
std::string resolveLink(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;  // a dangling link is replaced like a missing file
  std::string result = resolved;
  std::free(resolved);
  return result;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
  if (path_.empty()) throw OutputFileError(path_, "empty file name");

  struct stat status {};
  const bool exists = ::stat(path_.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) fail(EISDIR);
  if (exists && !S_ISREG(status.st_mode)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) fail(errno);
    return;
  }

  struct stat linkStatus {};
  if (::lstat(path_.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode)) target_ = resolveLink(path_);

  const std::size_t slash = target_.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (name.empty()) fail(EISDIR);

  // A file with no name yet, beside the target, where the file system can make one: it vanishes
  // with the process however that ends, and is given its name only by commit(). Elsewhere a
  // hidden name beside the target; on the same file system either way, so that the final
  // rename() is atomic.
  const mode_t mode = exists ? (status.st_mode & 07777) : newFileMode();
  directory_ = directory;
  name_ = name;
  struct stat proc {};
  if (::stat("/proc/self/fd", &proc) == 0) fd_ = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    std::string pattern = hiddenName() + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    temporary_ = buffer.data();
  }
  unnamed_ = temporary_.empty();

  // The temporary file is private to its owner; give it what the target would have had.
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    discard();
    fail(error);
  }
}

std::string OutputFile::hiddenName() const { return directory_ + (directory_ == "." ? "/." : ".") + name_; }

// An unnamed file gets a hidden name of its own only now, just before it replaces the target.
int OutputFile::nameUnnamed(int fd) {
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0;; ++attempt) {
    std::string candidate = hiddenName() + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST || attempt == 100) return errno;
  }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputFile::commit() {
  if (fd_ < 0) fail(EBADF);
  // Flush to the disk before the rename, so that a crash cannot leave an empty file in place
  // of the old one. Pipes and terminals cannot be flushed, and need not be.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  if (unnamed_) {
    if (const int error = nameUnnamed(fd_); error != 0) {
      discard();
      fail(error);
    }
    unnamed_ = false;
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int error = errno;
    discard();
    fail(error);
  }
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    fail(error);
  }
  temporary_.clear();
}

void OutputFile::fail(int errorNumber) const { throw OutputFileError(path_, std::strerror(errorNumber)); }

void OutputFile::discard() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace boxel
