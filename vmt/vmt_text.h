// Text operations of the material editor that need no widget: commenting and uncommenting a
// selection, the texture path a material names, reading the parser's error, and the line
// breaks of a material file. Lines inside a selection are separated by LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// A material's line breaks, kept so that an unedited file is written back byte for byte.
struct LineBreaks {
  std::string eol = "\r\n";
  bool finalBreak = false;
};
// The style of the first line break (CR LF when there is none), and whether the text ends with one.
LineBreaks DetectLineBreaks(std::string_view text);
// The text with every CR LF, CR and LF turned into LF and a final break removed when styled so.
std::string NormaliseLineBreaks(std::string_view text, const LineBreaks& style);
// LF-separated lines written back in the given style.
std::string ApplyLineBreaks(std::string_view lfText, const LineBreaks& style);
