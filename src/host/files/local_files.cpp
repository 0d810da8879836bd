#include "host/files/local_files.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace boxel {
namespace {

// Where `path` would be written: the path itself resolved when it exists, else the resolved
// directory with the name; the path as given when neither can be resolved. Only compared,
// never written to.
std::string resolvedOutput(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* real = ::realpath(directory.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

std::variant<std::string, FileProblem> LocalFiles::readKeyFile(const std::string& path, std::size_t most) const {
  const bool standardInput = path == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return FileProblem{std::strerror(errno)};
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while (text.size() <= most && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (!standardInput) std::fclose(file);
  if (failed) return FileProblem{std::strerror(error)};
  return text;
}

bool LocalFiles::sameOutput(const std::string& a, const std::string& b) const {
  struct stat first {
  }, second{};
  const bool firstExists = ::stat(a.c_str(), &first) == 0;
  const bool secondExists = ::stat(b.c_str(), &second) == 0;
  if ((firstExists && S_ISCHR(first.st_mode)) || (secondExists && S_ISCHR(second.st_mode))) return false;
  if (a == b) return true;
  if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return resolvedOutput(a) == resolvedOutput(b);
}

std::string LocalFiles::outputRefusal(const std::string& path) const {
  if (path.size() >= PATH_MAX)
    return "the path is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may have";
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return {};  // it exists: its name works
  const int error = errno;
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::size_t name = path.size() - (slash == std::string::npos ? 0 : slash + 1);
  // The directory's own limit where it can be asked (a missing directory fails later, when the
  // file is opened, with its own reason); a file system that does not say has Linux's.
  long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  if (name > static_cast<std::size_t>(longest)) {
    return "the file name is " + std::to_string(name) + " bytes long, longer than the " + std::to_string(longest) +
           " its directory takes";
  }
  if (error == ENAMETOOLONG) return "a part of the path is longer than its file system takes";
  return {};
}

}  // namespace boxel
