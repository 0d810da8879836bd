#include "app/screensaver_mode.h"

#include <string>

#include "base/printable.h"

namespace boxel {
namespace {

// Any character key passes the title screen; this one is not a key command.
constexpr unsigned char kTitleKey = 'x';

// The title's key is the script's first, at clock 0: the title's wait for a key, which no
// clock passes before, finds it at once. Scripted keys keep their order after it.
void typeKeyForTitle(std::vector<ScriptedKey>& keys) {
  keys.insert(keys.begin(), ScriptedKey{0, Key::character(kTitleKey)});
}

}  // namespace

bool inScreensaverMode(const Options& options) {
  return options.windowId.has_value() || options.root || options.overlay;
}

std::optional<UsageError> applyScreensaverMode(Options& options, const char* daemonWindow) {
  const bool daemonAsks = daemonWindow != nullptr && *daemonWindow != '\0';
  if (daemonAsks && !options.windowId && !options.window && !options.headless) {
    options.windowId = parseWindowId(daemonWindow);
    if (!options.windowId) {
      return UsageError{std::string(kScreensaverWindowVariable) + ": " + quotedPrintable(daemonWindow) +
                        " is not a window id"};
    }
  }
  if (!inScreensaverMode(options)) return std::nullopt;

  options.mute = true;
  options.tail.clear();
  typeKeyForTitle(options.keys);
  return std::nullopt;
}

}  // namespace boxel
