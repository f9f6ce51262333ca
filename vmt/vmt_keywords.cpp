#include "vmt_keywords.h"

#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vmt_ansi.h"

KeywordList DollarParamList;
KeywordList PercentParamList;
KeywordList ShaderNameList;
KeywordList KeywordDescriptions;
KeywordList CompletionItemList;

namespace {

// Lower-cased copies of the lists: the highlighter asks for every word of every line, and a hash
// gives the same answers as the linear case-blind scan.
struct KeywordIndex {
  std::unordered_set<std::string> shaders, dollars, percents;
  std::unordered_map<std::string, std::string> descriptions;  // first entry of a name wins
};

KeywordIndex& Index() {
  static KeywordIndex index;
  return index;
}

void Fill(std::unordered_set<std::string>& set, const KeywordList& list) {
  set.clear();
  for (const std::string& entry : list) set.insert(vmt_ansi::LowerCase(entry));
}

enum class Mode { None, Dollar, Percent, Names };

bool IsMarker(std::string_view trimmed, Mode& mode) {
  const std::string upper = vmt_ansi::UpperCase(trimmed);
  if (upper == "{$BEGIN $PARAMETRES}") mode = Mode::Dollar;
  else if (upper == "{$BEGIN %PARAMETRES}") mode = Mode::Percent;
  else if (upper == "{$BEGIN NAMES}") mode = Mode::Names;
  else return false;
  return true;
}

void ClearLists() {
  DollarParamList.clear();
  PercentParamList.clear();
  ShaderNameList.clear();
  KeywordDescriptions.clear();
  CompletionItemList.clear();
}

void AddLine(std::string_view line, Mode& mode) {
  const std::string_view trimmed = vmt_ansi::TrimControls(line);
  if (IsMarker(trimmed, mode)) return;
  const size_t split = trimmed.find("//");
  const std::string name(vmt_ansi::TrimControls(trimmed.substr(0, split)));
  if (name.empty()) return;
  if (split != std::string_view::npos && split + 2 < trimmed.size())
    KeywordDescriptions.push_back(name + "=" + std::string(trimmed.substr(split + 2)));
  KeywordList* list = nullptr;
  switch (mode) {
    case Mode::Dollar: list = &DollarParamList; break;
    case Mode::Percent: list = &PercentParamList; break;
    case Mode::Names: list = &ShaderNameList; break;
    case Mode::None: return;
  }
  list->push_back(name);
  CompletionItemList.push_back(name);
}

bool ReadWholeFile(const std::string& fileName, std::string& text) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  close(fd);
  return got == 0;
}

}  // namespace

void KeywordListsChanged() {
  KeywordIndex& index = Index();
  Fill(index.shaders, ShaderNameList);
  Fill(index.dollars, DollarParamList);
  Fill(index.percents, PercentParamList);
  index.descriptions.clear();
  for (const std::string& entry : KeywordDescriptions) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    index.descriptions.emplace(vmt_ansi::LowerCase(std::string_view(entry).substr(0, eq)), entry.substr(eq + 1));
  }
}

void ParseKeywordText(std::string_view text) {
  ClearLists();
  text = text.substr(0, text.find('\0'));
  Mode mode = Mode::None;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    AddLine(text.substr(start, end - start), mode);
    start = end;
    if (start < text.size() && text[start] == '\r') {
      ++start;
      if (start < text.size() && text[start] == '\n') ++start;
    } else if (start < text.size()) {
      ++start;
    }
  }
  KeywordListsChanged();
}

bool LoadKeywordFile(const std::string& fileName) {
  struct stat info {};
  if (stat(fileName.c_str(), &info) != 0) return true;
  std::string text;
  if (!ReadWholeFile(fileName, text)) {
    ClearLists();
    KeywordListsChanged();
    return false;
  }
  ParseKeywordText(text);
  return true;
}

uint8_t KeywordKind(std::string_view word) {
  const KeywordIndex& index = Index();
  const std::string lower = vmt_ansi::LowerCase(word);
  if (index.shaders.count(lower)) return 6;
  if (index.dollars.count(lower)) return 4;
  if (index.percents.count(lower)) return 5;
  return 10;
}

bool IsDollarParam(std::string_view word) { return Index().dollars.count(vmt_ansi::LowerCase(word)) != 0; }
bool IsPercentParam(std::string_view word) { return Index().percents.count(vmt_ansi::LowerCase(word)) != 0; }

bool FindKeywordDescription(std::string_view name, std::string& description) {
  const KeywordIndex& index = Index();
  const auto found = index.descriptions.find(vmt_ansi::LowerCase(name));
  if (found == index.descriptions.end()) return false;
  description = found->second;
  return true;
}
