/*
 * Runs the keyword parser over small texts written in the tests and over the shipped vmtdata.cfg.
 * ParseKeywordText and LoadKeywordFile fill shared global lists, which the tests compare directly
 * or query through FindKeywordDescription and KeywordKind. Those lists outlive a test, so both
 * fixtures parse an empty text in TearDown. The shipped file is held against a public keyword
 * table, against ordering rules read from the file itself, and against the words of sample
 * materials.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vmt_ansi.h"
#include "vmt_keywords.h"

namespace {

class KeywordFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ParseKeywordText("");
  }
  static std::string Description(const std::string& name) {
    std::string d;
    return FindKeywordDescription(name, d) ? d : std::string("<none>");
  }
};

// Text before the first marker reaches the descriptions but no list. A marker counts in any case
// and with blanks around it, but not with a comment behind it: then the line is an ordinary entry
// of the open section. CR LF, LF and a lone CR all end a line here.
TEST_F(KeywordFileTest, SectionsEntriesAndDescriptions) {
  ParseKeywordText(
      "early // before any marker\r\n"
      "  {$begin $parametres}  \r\n"
      "$basetexture // Base texture\r\n"
      "$bumpmap//Normal map // second part\n"
      "$detail//\n"
      "// a comment line\n"
      "\n"
      "   \t\n"
      "$basetexture //Again\r"
      "{$BEGIN NAMES} // not a marker\n"
      "{$BEGIN NAMES}\n"
      "LightmappedGeneric\n"
      "{$BEGIN %PARAMETRES}\n"
      "%keywords // Keywords\n"
      "a=b // hidden\n"
      "{$BEGIN NAMES}\n"
      "Water\n");
  EXPECT_EQ(DollarParamList, (KeywordList{"$basetexture", "$bumpmap", "$detail", "$basetexture", "{$BEGIN NAMES}"}));
  EXPECT_EQ(ShaderNameList, (KeywordList{"LightmappedGeneric", "Water"}));
  EXPECT_EQ(PercentParamList, (KeywordList{"%keywords", "a=b"}));
  // File order rules here, not section order: NAMES is opened twice, so "Water" comes last, behind
  // the % entries. Duplicates stay in.
  EXPECT_EQ(CompletionItemList, (KeywordList{"$basetexture", "$bumpmap", "$detail", "$basetexture", "{$BEGIN NAMES}",
                                             "LightmappedGeneric", "%keywords", "a=b", "Water"}));
  // Entries have the form name=description, cut at the first "//", with the blank after it kept.
  // "$detail//" has nothing behind the slashes and so adds no entry.
  EXPECT_EQ(KeywordDescriptions,
            (KeywordList{"early= before any marker", "$basetexture= Base texture", "$bumpmap=Normal map // second part",
                         "$basetexture=Again", "{$BEGIN NAMES}= not a marker", "%keywords= Keywords", "a=b= hidden"}));

  // "a=b" is stored as "a=b= hidden", which splits into the name "a" and the rest "b= hidden", so
  // looking up "a=b" finds nothing.
  const std::pair<const char*, const char*> lookups[] = {
      {"$BASETEXTURE", " Base texture"},  // first of two wins, case ignored
      {"$bumpmap", "Normal map // second part"},
      {"$detail", "<none>"},
      {"early", " before any marker"},
      {"a=b", "<none>"},  // entries split at their first "="
      {"Water", "<none>"},
  };
  for (auto [name, expected] : lookups) EXPECT_EQ(Description(name), expected) << name;
}

TEST_F(KeywordFileTest, ByteOrderMarkHidesAFirstLineMarker) {
  // The three bytes stand before the brace, so the line is no marker. No section is open when
  // "Water" is read, and it lands in no list.
  ParseKeywordText("\xEF\xBB\xBF{$BEGIN NAMES}\nWater\n");
  EXPECT_TRUE(ShaderNameList.empty());
  EXPECT_TRUE(CompletionItemList.empty());
}

TEST_F(KeywordFileTest, NulEndsTheText) {
  // The length has to be given, since a string built from the bare literal would end at the NUL
  // and the parser would never meet it: 15 + 6 + 1 + 7 = 29 characters.
  ParseKeywordText(std::string("{$BEGIN NAMES}\nWater\n\0Sprite\n", 29));
  EXPECT_EQ(ShaderNameList, KeywordList{"Water"});
}

// KeywordKind answers 6 for a shader name, 4 for a $ entry, 5 for a % entry and 10 for a word in
// no list. "both" stands in two sections and gets 6. Only whole names match, so "$alph" gets 10.
TEST_F(KeywordFileTest, KeywordKindTriesShadersFirst) {
  ParseKeywordText("{$BEGIN NAMES}\nLightmappedGeneric\nboth\n{$BEGIN $PARAMETRES}\n$alpha\nboth\n"
                   "{$BEGIN %PARAMETRES}\n%compilewater\n");
  const std::pair<const char*, int> rows[] = {{"LIGHTMAPPEDGENERIC", 6}, {"both", 6},       {"$Alpha", 4},
                                              {"%COMPILEWATER", 5},      {"$alph", 10},     {"lightmapped", 10},
                                              {"", 10}};
  for (auto [word, kind] : rows) EXPECT_EQ(KeywordKind(word), kind) << word;
}

TEST_F(KeywordFileTest, CaseMappingIsWindows1252) {
  ParseKeywordText("{$BEGIN NAMES}\n\x8A\xC0\xDE\x9F\n");
  // Lower case of the listed bytes: 8A becomes 9A and 9F becomes FF, pairs that Latin-1 rules
  // would not give.
  EXPECT_EQ(KeywordKind("\x9A\xE0\xFE\xFF"), 6);
  EXPECT_EQ(KeywordKind("\xD7"), 10);
}

// An absent file counts as success and leaves the lists alone, while a path that exists but cannot
// be read returns false and clears them.
TEST_F(KeywordFileTest, MissingFileKeepsListsUnreadableFileEmptiesThem) {
  ParseKeywordText("{$BEGIN NAMES}\nWater\n");
  const std::string dir = std::string(MORVANE_TEST_BIN_DIR) + "/keywords";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(LoadKeywordFile(dir + "/absent.cfg"));
  EXPECT_EQ(ShaderNameList, KeywordList{"Water"});

  EXPECT_FALSE(LoadKeywordFile(dir));  // a folder exists but reads as no file
  EXPECT_TRUE(ShaderNameList.empty());
  EXPECT_EQ(KeywordKind("Water"), 10);

  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(dir + "/k.cfg", std::ios::binary) << "{$BEGIN NAMES}\r\nSprite\r\n";
  EXPECT_TRUE(LoadKeywordFile(dir + "/k.cfg"));
  EXPECT_EQ(ShaderNameList, KeywordList{"Sprite"});
}

// The words of a material in order, quoted or bare, with "{" and "}" as words of their own and
// comments left out.
std::vector<std::string> MaterialWords(const std::string& text) {
  std::vector<std::string> words;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '/' && text.compare(i, 2, "//") == 0) {
      // Without a further line break this is npos, which is not below the size, so the loop ends.
      i = text.find('\n', i);
    } else if (c == '{' || c == '}') {
      words.emplace_back(1, c);
      ++i;
    } else if (c == '"') {
      // An unclosed quote runs to the end of the text; i then becomes size + 1 and the loop stops.
      const size_t end = std::min(text.find('"', i + 1), text.size());
      words.push_back(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (static_cast<unsigned char>(c) > ' ') {
      // The character at i is not in the stop set, so the word has at least one character and the
      // loop advances. A "//" inside a bare word does not end it.
      const size_t end = std::min(text.find_first_of(" \t\r\n\"{}", i), text.size());
      words.push_back(text.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  return words;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ShippedKeywordFile : public ::testing::Test {
 protected:
  static constexpr const char* kFile = MORVANE_DATA_DIR "/vmtdata.cfg";
  // A fatal failure in SetUp keeps the test body from running on lists that were not loaded.
  void SetUp() override { ASSERT_TRUE(LoadKeywordFile(kFile)); }
  void TearDown() override { ParseKeywordText(""); }
};

TEST_F(ShippedKeywordFile, ListsEveryNameOfThePublicKeywordList) {
  const std::filesystem::path list = std::filesystem::path(MORVANE_FIXTURES_DIR) / ".." / "formats" / "material-keywords.tsv";
  if (!std::filesystem::exists(list)) GTEST_SKIP() << "no public keyword list at " << list;
  const std::map<std::string, int> kindOf = {{"shader", 6}, {"param", 4}, {"flag", 4}, {"compile", 5}};
  std::istringstream rows(ReadText(list));
  std::string row;
  std::getline(rows, row);  // the column names
  while (std::getline(rows, row)) {
    const size_t tab = row.find('\t');
    // The name is the second column: in "shader", tab, "Water", tab the tabs are at 6 and 12, and
    // 12 - 6 - 1 = 5 characters are taken. Without a second tab the length is huge and substr
    // stops at the end of the row.
    const std::string kind = row.substr(0, tab), name = row.substr(tab + 1, row.find('\t', tab + 1) - tab - 1);
    // An unknown kind has to stop the test here, because at() below would throw on it.
    ASSERT_TRUE(kindOf.count(kind)) << row;
    EXPECT_EQ(int(KeywordKind(name)), kindOf.at(kind)) << kind << " " << name;
  }
}

// Reads the file a second time without the parser, so that the order and the number of names can
// be compared with what the parser made of it.
TEST_F(ShippedKeywordFile, SectionsAreSortedAndEveryNameIsDescribedOnce) {
  std::vector<std::vector<std::string>> sections;
  std::istringstream lines(ReadText(kFile));
  for (std::string line; std::getline(lines, line);) {
    const std::string_view trimmed = vmt_ansi::TrimControls(line);
    if (trimmed.empty() || trimmed.starts_with("//")) continue;
    if (trimmed.starts_with("{$BEGIN")) {
      sections.emplace_back();
      continue;
    }
    ASSERT_FALSE(sections.empty()) << "before the first section: " << trimmed;
    sections.back().emplace_back(vmt_ansi::TrimControls(trimmed.substr(0, trimmed.find("//"))));
  }
  // Shared by the sections, so a name that stands in two of them is reported too; the order is
  // checked only within a section.
  std::set<std::string> seen;
  for (const auto& names : sections)
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string lower = vmt_ansi::LowerCase(names[i]);
      EXPECT_TRUE(seen.insert(lower).second) << names[i] << " is listed twice";
      if (i) {
        EXPECT_LT(vmt_ansi::LowerCase(names[i - 1]), lower) << names[i] << " is out of order";
      }
      // A name holding "=" cannot be found among the descriptions, which split at the first "=".
      std::string description;
      const bool found = FindKeywordDescription(names[i], description) && !vmt_ansi::TrimControls(description).empty();
      EXPECT_TRUE(found || names[i].find('=') != std::string::npos) << names[i] << " has no description";
    }
  // A line that only one of the two readings takes for an entry shows up as a difference here.
  EXPECT_EQ(seen.size(), CompletionItemList.size());
}

// Shader names, fallback and proxy blocks, and every $ and % word of the sample materials.
TEST_F(ShippedKeywordFile, ListsEveryNameOfTheSampleMaterials) {
  const std::filesystem::path fixtures = std::filesystem::path(MORVANE_FIXTURES_DIR) / "vmt";
  if (!std::filesystem::exists(fixtures)) GTEST_SKIP() << "no sample materials at " << fixtures;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtures)) {
    if (entry.path().extension() != ".vmt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<std::string> words = MaterialWords(ReadText(entry.path()));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(int(KeywordKind(words.front())), 6) << words.front();
    for (size_t i = 0; i < words.size(); ++i) {
      // The braces are ruled out as names, otherwise the first of two opening braces in a row
      // would be looked up as a shader.
      const bool opensBlock = i + 1 < words.size() && words[i + 1] == "{" && words[i] != "{" && words[i] != "}";
      if (opensBlock) {
        EXPECT_EQ(int(KeywordKind(words[i])), 6) << words[i] << " opens a block";
      }
      if (words[i].starts_with('$') || words[i].starts_with('%')) {
        const std::string name = words[i].substr(0, words[i].find('['));  // "$color[0]": one component
        EXPECT_NE(int(KeywordKind(name)), 10) << words[i];
      }
    }
  }
}

}  // namespace
