// One RGBA8888 pixel, compared and printed by the conversion tests.
#pragma once

#include <cstdint>
#include <ostream>

namespace vtftest {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

}  // namespace vtftest
