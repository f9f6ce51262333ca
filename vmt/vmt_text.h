// Text operations of the material editor that need no widget: commenting and uncommenting a
// selection, the texture path a material names, reading the parser's error, and the line
// breaks of a material file. Lines inside a selection are separated by LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "//" in front of every selected line; blanks and tabs at the end go, a final line break stays.
std::string CommentSelection(std::string_view selection);
// Removes every run of leading "//" from each selected line.
std::string UncommentSelection(std::string_view selection);

// The quoted texture name a material uses for the file at path: what follows the first
// "materials" (any case) and one separator, without a ".vtf" extension; the whole path, quoted,
// when the path holds no "materials".
std::string MaterialTexturePath(std::string_view path);

// What the validation box shows of the parser's error, and the line it names.
struct ValidationMessage {
  std::string text;          // empty: show nothing
  std::optional<int> line;   // 1-based, when the message names one
};
ValidationMessage ParseValidationError(std::string_view error);

// A material's line breaks, kept so that an unedited file is written back byte for byte. A
// break is LF, CR LF, a lone CR, or a run of CRs ended by LF (a doubled CR from a text-mode copy).
struct LineBreaks {
  std::string eol = "\r\n";        // the file's first break: new lines take it
  std::vector<std::string> inner;  // the break after each line but the last; empty or missing: eol
  std::string last;                // the break after the last line, often none
};
// Every break of text turned into LF, without a final one; the breaks as they were.
struct SplitText {
  std::string lfText;
  LineBreaks breaks;
};
SplitText SplitLineBreaks(std::string_view text);
// LF-separated lines written back with the given breaks.
std::string JoinLineBreaks(std::string_view lfText, const LineBreaks& breaks);
