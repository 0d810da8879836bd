#include "host/sdl/wayland_connection.h"

#include <wayland-client-core.h>

#include <dirent.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace boxel::wayland {

bool connectionLost(wl_display* display) { return wl_display_get_error(display) != 0; }

bool compositorAnswers() {
  wl_display* probe = wl_display_connect(nullptr);
  if (probe == nullptr) return false;
  wl_display_disconnect(probe);
  return true;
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
