// boxel in the browser: the page's address parameters become the options, and the run goes
// as on the desktop, on the page's host. The page's title tells how it ended: "boxel: done",
// or "boxel: error: " and what went wrong, which the page also shows in a panel over the
// picture with the parameters it takes.

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "app/command_tail.h"
#include "app/run.h"
#include "app/title_texts.h"
#include "base/key_script_text.h"
#include "host/web/page_parameters.h"
#include "host/web/web_host.h"

namespace {

// The page's script inside EM_JS is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(char*, pageQuery, (), {
  var query = BoxelPage.query();
  var size = lengthBytesUTF8(query) + 1;
  var copy = _malloc(size);
  stringToUTF8(query, copy, size);
  return copy;
});

// The script the page unpacked from packed-keys (a copy the caller frees, `length` bytes: a
// NUL in it stays), or null: nothing was unpacked. overLimit: the page stopped unpacking at
// the limit.
EM_JS(char*, pageUnpackedKeys, (int* length, int* overLimit), {
  var unpacked = BoxelPage.unpackedKeys();
  HEAP32[overLimit >> 2] = unpacked && unpacked.overLimit ? 1 : 0;
  if (!unpacked) return 0;
  var size = lengthBytesUTF8(unpacked.script) + 1;
  var copy = _malloc(size);
  HEAP32[length >> 2] = stringToUTF8(unpacked.script, copy, size);
  return copy;
});

// A turn for the browser while a long key script is read, so that the page stays answerable.
EM_ASYNC_JS(void, pageTurn, (), { await new Promise(function(resolve) { setTimeout(resolve, 0); }); });

EM_JS(void, pageParameters, (const char* help), { BoxelPage.parameters(UTF8ToString(help)); });
// headless: the run has no real time; frames: its frame limit, or -1 for none; stripes: the
// title shows the palette's stripes first, which take a key of their own.
EM_JS(void, pageRunStarts, (int headless, double frames, int stripes), {
  BoxelPage.runStarts(headless !== 0, frames, stripes !== 0);
});
EM_JS(void, pageFinished, (int status), { BoxelPage.finished(status); });
// clang-format on

// The screenshot link's download name.
constexpr char kScreenshotName[] = "boxel.png";

}  // namespace

int main() {
  using namespace boxel;
  pageParameters(pageParameterHelp().c_str());
  char* query = pageQuery();
  int length = 0;
  int overLimit = 0;
  char* script = pageUnpackedKeys(&length, &overLimit);
  std::optional<UnpackedKeys> unpacked;
  if (script != nullptr) unpacked = UnpackedKeys{std::string(script, static_cast<std::size_t>(length)), overLimit != 0};
  std::free(script);
  setKeyScriptTurn(pageTurn);
  auto parsed = pageOptions(query, unpacked ? &*unpacked : nullptr);
  unpacked.reset();
  std::free(query);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "boxel: %s\n", error->message.c_str());
    pageFinished(kExitUsage);
    return kExitUsage;
  }
  // The options and the host stay after the run: the page's Share asks the host for the run's
  // keys when it has ended too.
  static Options options = std::get<Options>(parsed);
  // Every run that ends normally offers its last graphics screen.
  options.screenshotPath = kScreenshotName;
  static WebHost host(options);
  pageRunStarts(options.headless ? 1 : 0, options.frames ? static_cast<double>(*options.frames) : -1.0,
                commandTail(options.tail) == title::kPaletteOption ? 1 : 0);
  const int status = runBoxel(options, host);
  pageFinished(status);
  return status;
}
