// boxel in the browser: the page's address parameters become the options, and the run goes
// as on the desktop, on the page's host. The page's title tells how it ended: "boxel: done",
// or "boxel: error: " and what went wrong.

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "app/run.h"
#include "host/web/page_parameters.h"
#include "host/web/web_host.h"

namespace {

EM_JS(char*, pageQuery, (), {
  var query = window.location.search || "";
  var size = lengthBytesUTF8(query) + 1;
  var copy = _malloc(size);
  stringToUTF8(query, copy, size);
  return copy;
});

EM_JS(void, pageFinished, (int status), { BoxelPage.finished(status); });

// The screenshot link's download name.
constexpr char kScreenshotName[] = "boxel.png";

}  // namespace

int main() {
  using namespace boxel;
  char* query = pageQuery();
  auto parsed = pageOptions(query);
  std::free(query);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "boxel: %s\n", error->message.c_str());
    pageFinished(2);
    return 2;
  }
  Options& options = std::get<Options>(parsed);
  // Every run that ends normally offers its last graphics screen.
  options.screenshotPath = kScreenshotName;
  WebHost host(options);
  const int status = runBoxel(options, host);
  pageFinished(status);
  return status;
}
