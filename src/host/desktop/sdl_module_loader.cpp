// The program's way to the SDL side: loads boxel-sdl.so at the first call, from a place fixed
// by where the program's own file is, and keeps it loaded for the life of the process (SDL's
// threads and exit handlers live in it).
//
// The module is looked for only under names made from the executable's real path, never from
// an environment variable, the working directory or the loader's search path, so nothing but
// the files installed with the program can be run as its module:
//   1. beside the executable (the build tree, where both are built into one directory);
//   2. the install location relative to the executable's directory, as installed
//      (BOXEL_SDL_MODULE_FROM_BINDIR), which holds wherever the installed tree was put;
//   3. the install location as configured (BOXEL_SDL_MODULE_INSTALLED), for a copy or hard link
//      of the program elsewhere, such as the screensaver daemon's own directory.
// The first of these that exists is loaded, and only it: a module that is there but cannot be
// loaded, or is from another build, is reported rather than passed over.

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/sdl/sdl_module.h"

namespace boxel {
namespace {

namespace fs = std::filesystem;

constexpr char kModuleFile[] = "boxel-sdl.so";

struct Loaded {
  const SdlModule* module = nullptr;
  std::string problem;  // why there is no module
};

// The directory of the program's own file, symbolic links resolved (as the kernel knows it),
// or empty when it cannot be read.
fs::path executableDirectory() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error || !self.is_absolute()) return {};
  return self.parent_path();
}

std::vector<fs::path> candidates(const fs::path& programDirectory) {
  std::vector<fs::path> found;
  if (!programDirectory.empty()) {
    found.push_back(programDirectory / kModuleFile);
    found.push_back((programDirectory / BOXEL_SDL_MODULE_FROM_BINDIR).lexically_normal());
  }
  found.emplace_back(BOXEL_SDL_MODULE_INSTALLED);
  return found;
}

std::string loaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

Loaded open(const fs::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {nullptr, loaderError()};
  auto entry = reinterpret_cast<SdlModuleEntry>(dlsym(handle, kSdlModuleEntry));
  if (entry == nullptr) {
    Loaded failed{nullptr, loaderError()};
    dlclose(handle);
    return failed;
  }
  // The entry only hands over the table: a module from another build is let go unused.
  const SdlModule* module = entry();
  if (module == nullptr || module->interface != kSdlModuleInterface ||
      std::strcmp(module->version, BOXEL_VERSION) != 0) {
    dlclose(handle);
    return {nullptr, path.string() + ": not the module of this build of boxel " BOXEL_VERSION};
  }
  return {module, {}};
}

Loaded load() {
  const std::vector<fs::path> paths = candidates(executableDirectory());
  for (const fs::path& path : paths) {
    std::error_code error;
    if (fs::exists(path, error)) return open(path);
  }
  // None there: the loader's own message names the install location that was expected.
  return open(paths.back());
}

}  // namespace

const SdlModule* sdlModule(std::string* why) {
  static const Loaded loaded = load();
  if (loaded.module == nullptr && why != nullptr) *why = loaded.problem;
  return loaded.module;
}

}  // namespace boxel
