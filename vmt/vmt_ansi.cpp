#include "vmt_ansi.h"

#include "cp1252.h"

namespace vmt_ansi {

uint8_t Lower(uint8_t c) { return cp1252::toLower(c); }
uint8_t Upper(uint8_t c) { return cp1252::toUpper(c); }

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Lower(static_cast<uint8_t>(c)));
  return out;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Upper(static_cast<uint8_t>(c)));
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(static_cast<uint8_t>(a[i])) != Lower(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

}  // namespace vmt_ansi
