// The formats by package type, detection by bids, and the type a file name suggests.
#include <cctype>

#include "internal.h"

namespace hl {

namespace {

const Format* const kFormats[] = {&kVpkFormat, &kPakFormat, &kGcfFormat, &kNcfFormat, &kXzpFormat};

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && compareIgnoringCase(s.substr(s.size() - suffix.size()), suffix) == 0;
}

}  // namespace

const Format* formatOf(hlInt type) {
  for (const Format* f : kFormats)
    if (f->type == type) return f;
  return nullptr;
}

// The highest bid wins; among equal bids the type the name suggests; no bid leaves the name.
hlInt detectType(const uint8_t* head, size_t n, hlInt typeByName) {
  int best = 0;
  hlInt bestType = HL_PACKAGE_NONE;
  for (const Format* f : kFormats) {
    int bid = f->bid(head, n);
    if (bid > best || (bid == best && bid > 0 && f->type == typeByName)) {
      best = bid;
      bestType = f->type;
    }
  }
  return best > 0 ? bestType : typeByName;
}

hlInt typeFromExtension(std::string_view name) {
  static const struct {
    const char* ext;
    hlInt type;
  } kByExt[] = {{".gcf", HL_PACKAGE_GCF}, {".pak", HL_PACKAGE_PAK}, {".xzp", HL_PACKAGE_XZP},
                {".ncf", HL_PACKAGE_NCF}, {".vpk", HL_PACKAGE_VPK}};
  for (const auto& row : kByExt)
    if (endsWithIgnoringCase(name, row.ext)) return row.type;
  return HL_PACKAGE_NONE;
}

}  // namespace hl
