#include "app/screensaver_mode.h"

#include <algorithm>
#include <string>

namespace boxel {
namespace {

// Any character key passes the title screen; this one is not a key command.
constexpr unsigned char kTitleKey = 'x';

void typeKeyAfterTitle(std::vector<ScriptedKey>& keys) {
  const ScriptedKey key{kScreensaverTitleSeconds * kClocksPerSecond, Key::character(kTitleKey)};
  // After every scripted key of the same moment, so that the script keeps its order.
  const auto at = std::upper_bound(keys.begin(), keys.end(), key.moment,
                                   [](Clocks moment, const ScriptedKey& k) { return moment < k.moment; });
  keys.insert(at, key);
}

}  // namespace

std::optional<UsageError> applyScreensaverMode(Options& options, const char* daemonWindow) {
  const bool daemonAsks = daemonWindow != nullptr && *daemonWindow != '\0';
  if (daemonAsks && !options.windowId && !options.window && !options.headless) {
    options.windowId = parseWindowId(daemonWindow);
    if (!options.windowId) {
      std::string shown;
      for (const char* c = daemonWindow; *c != '\0' && shown.size() < 60; ++c)
        shown += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
      return UsageError{std::string(kScreensaverWindowVariable) + ": '" + shown + "' is not a window id"};
    }
  }
  if (!options.windowId && !options.root) return std::nullopt;

  options.mute = true;
  options.tail.clear();
  typeKeyAfterTitle(options.keys);
  return std::nullopt;
}

}  // namespace boxel
