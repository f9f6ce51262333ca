/*
 * Checks how keyword text is split into global lists of names and descriptions, and how those
 * lists then answer lookups by word. ParseKeywordText fills the lists from a string and
 * LoadKeywordFile from disk; the assertions read the globals directly or go through
 * FindKeywordDescription and KeywordKind. The lists outlive a test, so they have to be emptied
 * afterwards: the fixture does that in its teardown, and the last test, which has no fixture, at
 * its own end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

// Before the first marker a line reaches no name list, yet its comment is kept as a description.
// Markers match in any case and with blanks around them, but one followed by a comment is an
// ordinary name of the current section.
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
  // CR LF, LF and a lone CR each end a line. Repeated names stay in the list.
  EXPECT_EQ(DollarParamList, (KeywordList{"$basetexture", "$bumpmap", "$detail", "$basetexture", "{$BEGIN NAMES}"}));
  EXPECT_EQ(ShaderNameList, (KeywordList{"LightmappedGeneric", "Water"}));
  EXPECT_EQ(PercentParamList, (KeywordList{"%keywords", "a=b"}));
  // Names stand in the order of the text, not grouped by section, so Water from the reopened
  // section comes last.
  EXPECT_EQ(CompletionItemList, (KeywordList{"$basetexture", "$bumpmap", "$detail", "$basetexture", "{$BEGIN NAMES}",
                                             "LightmappedGeneric", "%keywords", "a=b", "Water"}));
  // An entry is the name, "=" and whatever follows the first "//", leading space included. The
  // empty comment of $detail yields no entry.
  EXPECT_EQ(KeywordDescriptions,
            (KeywordList{"early= before any marker", "$basetexture= Base texture", "$bumpmap=Normal map // second part",
                         "$basetexture=Again", "{$BEGIN NAMES}= not a marker", "%keywords= Keywords", "a=b= hidden"}));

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
  // The three bytes stay attached to the marker, which is then no marker, so no section is open
  // when Water is read.
  ParseKeywordText("\xEF\xBB\xBF{$BEGIN NAMES}\nWater\n");
  EXPECT_TRUE(ShaderNameList.empty());
  EXPECT_TRUE(CompletionItemList.empty());
}

TEST_F(KeywordFileTest, NulEndsTheText) {
  // The length is 15 + 6 + 1 + 7 = 29 bytes. Without it the string would already end at the NUL
  // and Sprite would never reach the parser.
  ParseKeywordText(std::string("{$BEGIN NAMES}\nWater\n\0Sprite\n", 29));
  EXPECT_EQ(ShaderNameList, KeywordList{"Water"});
}

TEST_F(KeywordFileTest, KeywordKindTriesShadersFirst) {
  ParseKeywordText("{$BEGIN NAMES}\nLightmappedGeneric\nboth\n{$BEGIN $PARAMETRES}\n$alpha\nboth\n"
                   "{$BEGIN %PARAMETRES}\n%compilewater\n");
  // 6 is a shader name, 4 a "$" name, 5 a "%" name and 10 no match. "both" is in two lists and
  // gives 6; a mere prefix such as "$alph" gives 10.
  const std::pair<const char*, int> rows[] = {{"LIGHTMAPPEDGENERIC", 6}, {"both", 6},       {"$Alpha", 4},
                                              {"%COMPILEWATER", 5},      {"$alph", 10},     {"lightmapped", 10},
                                              {"", 10}};
  for (auto [word, kind] : rows) EXPECT_EQ(KeywordKind(word), kind) << word;
}

TEST_F(KeywordFileTest, CaseMappingIsWindows1252) {
  ParseKeywordText("{$BEGIN NAMES}\n\x8A\xC0\xDE\x9F\n");
  // The lower case forms lie at different distances, 0x10 from 8A to 9A, 0x20 from C0 to E0 and
  // 0x60 from 9F to FF, so a fixed offset can't pass.
  EXPECT_EQ(KeywordKind("\x9A\xE0\xFE\xFF"), 6);
  EXPECT_EQ(KeywordKind("\xD7"), 10);
}

TEST_F(KeywordFileTest, MissingFileKeepsListsUnreadableFileEmptiesThem) {
  ParseKeywordText("{$BEGIN NAMES}\nWater\n");
  const std::string dir = std::string(MORVANE_TEST_BIN_DIR) + "/keywords";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(LoadKeywordFile(dir + "/absent.cfg"));
  EXPECT_EQ(ShaderNameList, KeywordList{"Water"});

  EXPECT_FALSE(LoadKeywordFile(dir));  // a folder exists but reads as no file
  EXPECT_TRUE(ShaderNameList.empty());
  // Lookups have to follow the emptied lists, not an earlier state of them.
  EXPECT_EQ(KeywordKind("Water"), 10);

  std::ofstream(dir + "/k.cfg", std::ios::binary) << "{$BEGIN NAMES}\r\nSprite\r\n";
  EXPECT_TRUE(LoadKeywordFile(dir + "/k.cfg"));
  EXPECT_EQ(ShaderNameList, KeywordList{"Sprite"});
}

TEST(ShippedKeywordFile, ListsEveryParameterOfTheSampleMaterials) {
  const std::filesystem::path fixtures = std::filesystem::path(MORVANE_FIXTURES_DIR) / "vmt";
  if (!std::filesystem::exists(fixtures)) GTEST_SKIP() << "no sample materials at " << fixtures;
  ASSERT_TRUE(LoadKeywordFile(std::string(MORVANE_DATA_DIR) + "/vmtdata.cfg"));
  ASSERT_FALSE(ShaderNameList.empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtures)) {
    if (entry.path().extension() != ".vmt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string word;
    char c;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t first = text.find_first_not_of(" \t\r\n\"");
    const std::string shader = text.substr(first, text.find_first_of(" \t\r\n\"", first) - first);
    EXPECT_EQ(int(KeywordKind(shader)), 6) << shader << " in " << entry.path().filename();
    for (size_t i = 0; i <= text.size(); ++i) {
      // The blank supplied one step past the end flushes a last word that has no separator after
      // it.
      c = i < text.size() ? text[i] : ' ';
      const bool stop = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '[';
      if (!stop) {
        word += c;
        continue;
      }
      // The search starts at i - 1 so that, when i is itself a line break, the line it ends is
      // examined. A "//" between that line's start and i means the word is commented out.
      const size_t slash = i ? text.rfind('\n', i - 1) : std::string::npos;
      const bool commented = text.find("//", slash == std::string::npos ? 0 : slash) < i;
      if (!commented && (word.starts_with('$') || word.starts_with('%'))) {
        EXPECT_NE(int(KeywordKind(word)), 10) << word << " in " << entry.path().filename();
      }
      word.clear();
    }
  }
  ParseKeywordText("");
}

}  // namespace
