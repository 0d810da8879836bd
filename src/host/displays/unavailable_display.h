#pragma once
// The display of a real run when the SDL side cannot be loaded: it fails as a window that
// cannot be opened does, with the reason, at the moment the run asks for the graphics screen;
// otherwise it shows nothing, as the null display does.

#include <string>
#include <utility>

#include "base/errors.h"
#include "console/display.h"

namespace boxel {

class UnavailableDisplay final : public NullDisplay {
 public:
  explicit UnavailableDisplay(std::string why) : why_(std::move(why)) {}

  void enterGraphics() override { illegalFunctionCall("enterGraphicsMode", why_); }

 private:
  std::string why_;
};

}  // namespace boxel
