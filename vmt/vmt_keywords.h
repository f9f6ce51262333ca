// The keyword lists of the material editor, filled from the keyword file vmtdata.cfg, and the
// classifier shared by the highlighter and the completion popup. Qt-free; names are 8-bit ANSI.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using KeywordList = std::vector<std::string>;

// In file order, case kept, duplicates kept.
extern KeywordList DollarParamList;     // section {$BEGIN $PARAMETRES}
extern KeywordList PercentParamList;    // section {$BEGIN %PARAMETRES}
extern KeywordList ShaderNameList;      // section {$BEGIN NAMES}
extern KeywordList KeywordDescriptions; // "name=description", from every section
extern KeywordList CompletionItemList;  // the names of the three sections, interleaved as they come

// Refills the lists from the file when it exists; a file that exists but cannot be read leaves
// them empty. Returns false only in that last case.
bool LoadKeywordFile(const std::string& fileName);
// Refills the lists from the text of a keyword file.
void ParseKeywordText(std::string_view text);
// Call after changing the lists directly, so that lookups see the change.
void KeywordListsChanged();

// 6 (shader name), 4 ($ list), 5 (% list) or 10, comparing whole words without regard to case.
uint8_t KeywordKind(std::string_view word);
// Whole-word lookups in one list, without regard to case.
bool IsDollarParam(std::string_view word);
bool IsPercentParam(std::string_view word);
// The description of the first entry of KeywordDescriptions whose name matches; false if none.
bool FindKeywordDescription(std::string_view name, std::string& description);
