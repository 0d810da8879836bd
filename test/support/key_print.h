#pragma once
// Readable test failures for keys: how the tests name a key.

#include <ostream>

#include "base/key.h"

namespace boxel {

inline void PrintTo(const Key& key, std::ostream* out) {
  switch (key.kind) {
    case Key::Kind::Character: *out << "character " << int{key.code}; return;
    case Key::Kind::Extended: *out << "extended " << int{key.code}; return;
    case Key::Kind::Break: *out << "break"; return;
  }
}

}  // namespace boxel
