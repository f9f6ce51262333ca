// The material editor's readers of outside text: the keyword file, the tokenizer over every
// line, the comment commands, the parser's error message and the line breaks' round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vmt_keywords.h"
#include "vmt_text.h"
#include "vmt_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t half = size / 2;
  ParseKeywordText(text.substr(0, half));
  const std::string_view material = text.substr(half);
  size_t start = 0;
  while (start <= material.size()) {
    size_t end = material.find('\n', start);
    if (end == std::string_view::npos) end = material.size();
    int32_t covered = 0;
    for (const VmtToken& t : TokenizeLine(material.substr(start, end - start))) {
      if (t.pos != covered || t.len < 0) __builtin_trap();
      covered += t.len;
    }
    start = end + 1;
  }
  if (UncommentSelection(CommentSelection(material)).size() > material.size() + 2) __builtin_trap();
  (void)ParseValidationError(material);
  (void)MaterialTexturePath(material);
  const SplitText split = SplitLineBreaks(material);
  if (JoinLineBreaks(split.lfText, split.breaks) != material) __builtin_trap();
  return 0;
}
