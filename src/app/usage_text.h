#pragma once
// The text that --help and -h print.

namespace boxel {

const char* usageText();

}  // namespace boxel
