#pragma once
// What must hold for any address the browser page is opened with: its parameters are read by
// the command line's parser, so they must never set what a page has no use for (files,
// windows) nor read a file or standard input, and a refusal is one printable line.

#include <string>
#include <variant>

#include "fuzz_checks.h"
#include "host/web/page_parameters.h"

namespace boxel::fuzz {

inline std::string checkPageQuery(const std::string& query) {
  const auto parsed = pageOptions(query);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return checkMessage(error->message);
  const Options& o = std::get<Options>(parsed);
  if (o.window || o.scale != 0 || o.root || o.windowId || o.help || o.version)
    return "the page's parameters asked for a window, help or the version";
  if (!o.wavPath.empty() || !o.screenshotPath.empty() || !o.gifPath.empty() || !o.recordKeysPath.empty() ||
      o.screenshotSize || o.gifSize || o.startRow || o.startRowFromTerminal)
    return "the page's parameters named a file or a start row";
  if (o.frameRate < 1 || o.frameRate > 100000) return "frame rate out of range: " + std::to_string(o.frameRate);
  return checkMomentsInOrder(o.keys);
}

}  // namespace boxel::fuzz
