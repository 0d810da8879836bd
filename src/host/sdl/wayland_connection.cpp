#include "host/sdl/wayland_connection.h"

#include <dirent.h>
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace boxel::wayland {

bool connectionLost(wl_display* display) { return wl_display_get_error(display) != 0; }

Answer askCompositor(int stopWakeFd, int timeoutMs) {
  wl_display* probe = wl_display_connect(nullptr);
  if (probe == nullptr) return Answer::Gone;
  bool answered = false;
  static constexpr wl_callback_listener kDone{
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback* done = wl_display_sync(probe);
  wl_callback_add_listener(done, &kDone, &answered);
  Answer answer = Answer::Gone;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Read only when the socket has something (or its end): libwayland's own wait has no limit.
  while (!answered) {
    if (wl_display_flush(probe) < 0 && errno != EAGAIN) break;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
    if (timeoutMs >= 0 && waited >= timeoutMs) {
      answer = Answer::Silent;
      break;
    }
    pollfd ready[2] = {{wl_display_get_fd(probe), POLLIN, 0}, {stopWakeFd, POLLIN, 0}};
    const int count = poll(ready, stopWakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs - waited));
    if (count < 0 && errno != EINTR) break;
    if (count > 0 && ready[1].revents != 0) {
      answer = Answer::Stopped;
      break;
    }
    if (count > 0 && wl_display_dispatch(probe) < 0) break;
  }
  if (answered) answer = Answer::Answers;
  wl_callback_destroy(done);
  wl_display_disconnect(probe);
  return answer;
}

// Twice: libdecor answers the compositor's new state with requests of its own (hiding or
// showing the decorations), and the compositor's answer to those settles the window's place.
void settle(wl_display* display) {
  for (int round = 0; round < 2; ++round) wl_display_roundtrip(display);
}

bool decorationPluginInstalled() {
  // libdecor looks in the directory the environment names, else in the one it was built with.
  const char* asked = std::getenv("LIBDECOR_PLUGIN_DIR");
  DIR* directory = opendir(asked != nullptr && *asked != '\0' ? asked : BOXEL_LIBDECOR_PLUGIN_DIR);
  if (directory == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(directory)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length > 3 && std::strcmp(entry->d_name + length - 3, ".so") == 0) found = true;
  }
  closedir(directory);
  return found;
}

void quietLibraryMessages() {
  wl_log_set_handler_client([](const char*, va_list) {});
}

}  // namespace boxel::wayland
