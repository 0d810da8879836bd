// boxel: draws mirrored, colour-cycling box outlines until Escape.

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "app/command_line.h"
#include "app/usage_text.h"
#include "app/run.h"
#include "app/screensaver_mode.h"
#include "base/signals.h"
#include "host/desktop/system_host.h"

namespace {

constexpr int kExitUsage = 2;

int usageError(const boxel::UsageError& error) {
  std::fprintf(stderr, "boxel: %s\n", error.message.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace boxel;
  auto parsed = parseCommandLine(argc, argv);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return usageError(*error);
  Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("boxel %s\n", BOXEL_VERSION);
    return 0;
  }
  if (auto error = applyScreensaverMode(options, std::getenv(kScreensaverWindowVariable))) return usageError(*error);
  installStopSignals();
  SystemHost host(options);
  return runBoxel(options, host);
}
