// Parsing material text (KeyValues): quoted and unquoted tokens, // comments, nested sections,
// conditionals in brackets and the #include / #base directives. Strict mode wants exactly one
// root section and nothing but blanks and comments after it; lenient mode stops quietly after the
// first complete section and accepts a missing closing brace at the end of the text.
#pragma once

#include <cstddef>
#include <string>

namespace vtf {

// False with `error` set to "Material parse error.\n<reason> on line N (column C)." (both
// counted from 1; CR LF, LF and CR each end a text row). Reads exactly `length` bytes.
bool parseMaterial(const char* text, size_t length, bool strict, std::string& error);

}  // namespace vtf
