#include "vmt_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "vmt_ansi.h"

namespace {

// A line break at the very end adds no empty line; no text gives no lines.
std::vector<std::string> SplitSelection(std::string_view s) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string_view::npos) end = s.size();
    lines.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string JoinTrimmed(const std::vector<std::string>& lines, bool keepFinalBreak) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  if (keepFinalBreak) out += '\n';
  return out;
}

bool EndsWithBreak(std::string_view s) { return !s.empty() && s.back() == '\n'; }

}  // namespace

std::string CommentSelection(std::string_view selection) {
  std::vector<std::string> lines = SplitSelection(selection);
  if (lines.empty()) return std::string(selection);
  for (std::string& line : lines) line.insert(0, "//");
  return JoinTrimmed(lines, EndsWithBreak(selection));
}

std::string UncommentSelection(std::string_view selection) {
  std::vector<std::string> lines = SplitSelection(selection);
  if (lines.empty()) return std::string(selection);
  for (std::string& line : lines) {
    size_t at;
    while ((at = line.find("//")) != std::string::npos && vmt_ansi::TrimControls(line).substr(0, 2) == "//")
      line.erase(at, 2);
  }
  return JoinTrimmed(lines, EndsWithBreak(selection));
}

std::string MaterialTexturePath(std::string_view path) {
  const std::string lower = vmt_ansi::LowerCase(path);
  const size_t at = lower.find("materials");
  if (at == std::string::npos) return "\"" + std::string(path) + "\"";
  const size_t from = at + 9 + 1;  // the separator after the folder name is skipped
  std::string name = from < path.size() ? std::string(path.substr(from)) : std::string();
  if (name.size() >= 4 && vmt_ansi::SameText(std::string_view(name).substr(name.size() - 4), ".vtf"))
    name.resize(name.size() - 4);
  return "\"" + name + "\"";
}

ValidationMessage ParseValidationError(std::string_view error) {
  ValidationMessage result;
  std::string_view text = vmt_ansi::TrimControls(error);
  if (text.empty()) return result;
  if (const size_t lf = text.find('\n'); lf != std::string_view::npos) text = vmt_ansi::TrimControls(text.substr(lf));
  result.text = std::string(text);

  const size_t word = text.find("line");
  std::string_view rest = word != std::string_view::npos ? text.substr(word + 4) : text.substr(std::min<size_t>(3, text.size()));
  rest = vmt_ansi::TrimControls(rest);
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return result;
  const std::string_view digits = vmt_ansi::TrimControls(rest.substr(0, blank + 1));
  int line = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
  if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) result.line = line;
  return result;
}

namespace {

// The length of the break that starts at text[at] (a CR or an LF).
size_t BreakLength(std::string_view text, size_t at) {
  if (text[at] == '\n') return 1;
  size_t end = at;
  while (end < text.size() && text[end] == '\r') ++end;
  return end < text.size() && text[end] == '\n' ? end + 1 - at : 1;
}

}  // namespace

SplitText SplitLineBreaks(std::string_view text) {
  SplitText split;
  split.lfText.reserve(text.size());
  bool first = true;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\r' && text[i] != '\n') {
      const size_t end = std::min(text.find_first_of("\r\n", i), text.size());
      split.lfText.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const size_t length = BreakLength(text, i);
    std::string brk(text.substr(i, length));
    i += length;
    if (first) split.breaks.eol = brk;
    first = false;
    if (i == text.size()) {
      split.breaks.last = std::move(brk);
    } else {
      split.lfText += '\n';
      split.breaks.inner.push_back(std::move(brk));
    }
  }
  return split;
}

std::string JoinLineBreaks(std::string_view lfText, const LineBreaks& breaks) {
  std::string out;
  out.reserve(lfText.size() + lfText.size() / 16 + breaks.last.size());
  size_t line = 0;
  for (char c : lfText) {
    if (c != '\n') {
      out += c;
      continue;
    }
    const bool kept = line < breaks.inner.size() && !breaks.inner[line].empty();
    out += kept ? breaks.inner[line] : breaks.eol;
    ++line;
  }
  out += breaks.last;
  return out;
}
