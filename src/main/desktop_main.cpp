// boxel: draws mirrored, colour-cycling box outlines until Escape.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <variant>

#include "app/command_line.h"
#include "app/run.h"
#include "app/screensaver_mode.h"
#include "app/usage_text.h"
#include "base/signals.h"
#include "host/desktop/system_host.h"
#include "host/files/local_files.h"

namespace {

int usageError(const boxel::UsageError& error) {
  std::fprintf(stderr, "boxel: %s\n", error.message.c_str());
  return boxel::kExitUsage;
}

// Standard output after --help or --version: text that never arrived (a full disk, a closed
// pipe) is a failure, said on standard error.
int finishStandardOutput() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "boxel: cannot write standard output: %s\n", std::strerror(error != 0 ? error : EIO));
  return boxel::kExitOutputFailed;
}

}  // namespace

int runMain(int argc, char** argv) {
  using namespace boxel;
  const LocalFiles files;
  auto parsed = parseCommandLine(argc, argv, files);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return usageError(*error);
  Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(usageText(), stdout);
    return finishStandardOutput();
  }
  if (options.version) {
    std::printf("boxel %s\n", BOXEL_VERSION);
    return finishStandardOutput();
  }
  if (auto error = applyScreensaverMode(options, std::getenv(kScreensaverWindowVariable))) return usageError(*error);
  installStopSignals();
  failWritesInsteadOfSignals();
  SystemHost host(options);
  return runBoxel(options, host);
}

// Whatever input the program is given, running out of memory ends it with its own message
// and a fatal error's status, not an abort. The run itself gives the display back first.
int main(int argc, char** argv) {
  try {
    return runMain(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("boxel: out of memory\n", stderr);
    return boxel::kExitFatal;
  }
}
