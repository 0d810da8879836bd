#pragma once
// A display that stands in front of another and passes everything on to it, the console's
// record of changes included; a wrapper overrides only what it changes (the present, as a
// rule). Forgetting to pass the record on would leave the wrapped window presenting whole
// pictures, so that is done here once.

#include <memory>
#include <utility>

#include "console/display.h"

namespace boxel {

class WrappedDisplay : public Display {
 public:
  explicit WrappedDisplay(std::unique_ptr<Display> shown) : shown_(std::move(shown)) {}

  void enterGraphics() override { shown_->enterGraphics(); }
  void leaveGraphics() override { shown_->leaveGraphics(); }
  void restore() override { shown_->restore(); }
  void present(const Screen& screen) override { shown_->present(screen); }
  void pumpEvents(KeyQueue& keys) override { shown_->pumpEvents(keys); }
  void waitEvents(int timeoutMs) override { shown_->waitEvents(timeoutMs); }
  double refreshRate() const override { return shown_->refreshRate(); }
  bool closeRequested() const override { return shown_->closeRequested(); }
  void frameBegins() override { shown_->frameBegins(); }
  void keyWaitBegins() override { shown_->keyWaitBegins(); }
  Damage* damageRecord() override { return shown_->damageRecord(); }

 protected:
  Display& shown() { return *shown_; }

 private:
  std::unique_ptr<Display> shown_;
};

}  // namespace boxel
