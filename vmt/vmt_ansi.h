// String helpers over the Windows-1252 case mapping of platform/cp1252, for the material
// editor's Qt-free modules: names, keywords and markers are compared through them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vmt_ansi {

uint8_t Lower(uint8_t c);
uint8_t Upper(uint8_t c);

std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

// Removes bytes 0 to 32 at both ends, as the keyword file and the editor's checks trim.
inline std::string_view TrimControls(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 32) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

}  // namespace vmt_ansi
