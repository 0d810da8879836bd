#include "host/sdl/wayland_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace boxel::wayland {
namespace {

constexpr char kHandedSocket[] = "WAYLAND_SOCKET";

// The compositor's socket as libwayland finds it, or -1.
int connectToCompositor() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') name = "wayland-0";
  std::string path = name;
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return -1;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool stopRequested(int stopWakeFd) {
  if (stopWakeFd < 0) return false;
  pollfd wake{stopWakeFd, POLLIN, 0};
  return poll(&wake, 1, 0) > 0;
}

StopCut::StopCut(int stopWakeFd) : stopWakeFd_(stopWakeFd) {
  // Someone else's socket already handed down (Boxel started by its compositor) is left alone.
  if (stopWakeFd < 0 || std::getenv(kHandedSocket) != nullptr) return;
  handed_ = connectToCompositor();
  if (handed_ < 0) return;
  watched_ = fcntl(handed_, F_DUPFD_CLOEXEC, 0);
  if (watched_ < 0) {
    close(handed_);
    handed_ = -1;
    return;
  }
  setenv(kHandedSocket, std::to_string(handed_).c_str(), 1);
  if (pipe2(quit_, O_CLOEXEC) != 0) return;
  try {
    watcher_ = std::thread([socket = watched_, quit = quit_[0], stop = stopWakeFd_] {
      pollfd ends[2] = {{stop, POLLIN, 0}, {quit, POLLIN, 0}};
      while (poll(ends, 2, -1) < 0 && errno == EINTR) {
      }
      // Shut down, not closed: the socket stays SDL's descriptor, now at its end of file.
      if ((ends[0].revents & POLLIN) != 0) shutdown(socket, SHUT_RDWR);
    });
  } catch (const std::system_error&) {
    // No thread to spare: the connection cannot be cut, as before there was this.
  }
}

void StopCut::started() {
  // libwayland takes the variable away as it takes the socket.
  if (handed_ < 0 || std::getenv(kHandedSocket) == nullptr) return;
  unsetenv(kHandedSocket);
  close(handed_);
  handed_ = -1;
}

StopCut::~StopCut() {
  if (watcher_.joinable()) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(quit_[1], &byte, 1);
    watcher_.join();
  }
  for (int fd : {watched_, quit_[0], quit_[1]})
    if (fd >= 0) close(fd);
}

}  // namespace boxel::wayland
