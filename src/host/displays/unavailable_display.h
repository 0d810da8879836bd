#pragma once
// The display of a real run when the SDL side cannot be loaded: it fails as a window that
// cannot be opened does, with the reason, at the moment the run asks for the graphics screen.

#include <string>
#include <utility>

#include "base/errors.h"
#include "console/display.h"

namespace boxel {

class UnavailableDisplay final : public Display {
 public:
  explicit UnavailableDisplay(std::string why) : why_(std::move(why)) {}

  void enterGraphics() override { illegalFunctionCall("enterGraphicsMode", why_); }
  void leaveGraphics() override {}
  void restore() override {}
  void present(const Screen&) override {}
  void pumpEvents(KeyQueue&) override {}
  void waitEvents(int) override {}
  double refreshRate() const override { return kVgaRefreshRate; }
  bool closeRequested() const override { return false; }
  Damage* damageRecord() override { return nullptr; }

 private:
  std::string why_;
};

}  // namespace boxel
