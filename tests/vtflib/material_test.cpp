// Material parsing through the entry points, in the order the editor's validation calls them,
// and the error text read back the way the editor reads its line number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "vtflib.h"

namespace {

// The editor's reading of an error: drop the first text row, take what follows the first
// "line", cut at the first blank, read a decimal.
std::optional<int> editorLineNumber(std::string text) {
  // Strips blanks at both ends. An all-blank string must return early, because the substr below
  // needs a valid start.
  auto trim = [](std::string s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
  };
  text = trim(text);
  const size_t lf = text.find('\n');
  // With no line feed the whole text stays, so a one-row error is still searched.
  if (lf != std::string::npos) text = trim(text.substr(lf));
  const size_t at = text.find("line");
  // Without the word "line" the first three characters are skipped instead. The min keeps substr
  // from throwing on shorter text.
  std::string rest = trim(at == std::string::npos ? text.substr(std::min<size_t>(3, text.size())) : text.substr(at + 4));
  const size_t blank = rest.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  rest = trim(rest.substr(0, blank + 1));
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(rest);
}

struct Validation {
  bool ok;
  std::string error;
};

// Runs one text through create, bind, set mode and load. Mode 0 refuses whatever follows the final
// brace, mode 1 does not.
Validation validate(const std::string& text, vlInt mode = 0) {
  vlUInt material = 0;
  EXPECT_EQ(vlCreateMaterial(&material), 1);
  EXPECT_EQ(vlBindMaterial(material), 1);
  vlSetInteger(VTFLIB_VMT_PARSE_MODE, mode);
  // Only the given length is read: the byte after it must not matter.
  std::string buffer = text + "\"";
  // The added quote would change the outcome if it were read: it would close an unterminated
  // string, or open a new one after a complete material.
  const vlBool ok = vlMaterialLoadLump(buffer.data(), vlUInt(text.size()));
  // The error text is copied before the delete call below, so that call cannot affect what the
  // test sees.
  Validation v{ok == 1, ok ? "" : vlGetLastError()};
  EXPECT_TRUE(ok == 0 || ok == 1);
  vlDeleteMaterial(material);
  return v;
}

const char kNewMaterial[] =
    "\"LightmappedGeneric\"\r\n{\r\n\t\"$basetexture\" \"\"\r\n\t\"$surfaceprop\" \"concrete\"\r\n"
    "\t\"%keywords\" \"my_textures\"\r\n}";

// All of these run in strict mode. The last one shows that // inside an unquoted token starts no
// comment: if it did, the closing brace would be swallowed and the load would fail.
TEST(Material, AcceptsWhatMaterialsHold) {
  // sizeof counts the terminating zero, hence the minus one. The assert catches an accidental edit
  // of the literal.
  static_assert(sizeof(kNewMaterial) - 1 == 102);
  const char* accepted[] = {
      kNewMaterial,
      "LightmappedGeneric { $basetexture brick/wall01 $alpha 0.5 }",
      "// leading comment\n\"VertexLitGeneric\"\n{\n  // inside\n  \"$color\" \"[1 0 0]\" // after\n}\n// trailing\n",
      "Water\r{\r\"Proxies\"\r{\r\"Sine\"\r{\r\"resultVar\" \"$alpha\"\r}\r}\r}",
      "patch { include \"materials/x.vmt\" insert { \"$basetexture\" \"x\" } }",
      "UnlitGeneric { $bumpmap x [$X360] \"$envmap\" [!$X360] env_cubemap }",
      "UnlitGeneric [$WIN32] { }",
      "#include \"base.vmt\"\nUnlitGeneric { }",
      "Shader { \"braces { } and // inside quotes\" \"and \\ backslash\" }",
      "Shader { key http://unquoted//slashes }",
  };
  for (const char* text : accepted) {
    const Validation v = validate(text);
    EXPECT_TRUE(v.ok) << text << "\n" << v.error;
  }
}

// Rows count from 1, and \r\n counts as one row end. A key without a value is reported on the
// key's own row, 3, although the brace that reveals it is on row 4. A missing brace is reported
// where the text ends.
TEST(Material, RefusesFaultsWithARowTheEditorCanRead) {
  // Row r opens nesting level r - 1, so the 120 inner sections run from row 3 to row 122.
  std::string deep = "S\n{";
  for (int i = 0; i < 120; ++i) deep += "\nk {";
  struct Case {
    const char* why;
    std::string text;
    int line;  // 0: any row past the nesting limit
  } cases[] = {
      {"empty", "", 1},
      {"only blanks", "  \r\n\t\r\n", 3},
      {"only a comment", "// nothing\n", 2},
      {"missing name", "\n{ \"$a\" \"b\" }", 2},
      {"missing {", "Shader\n\"$a\" \"b\"\n}", 2},
      {"unterminated quote", "Shader\r\n{\r\n\t\"$a\" \"b\r\n}\r\n", 3},
      {"key without a value", "Shader\n{\n\t\"$a\"\n}", 3},
      {"key at the end", "Shader\n{\n\t\"$a\"", 3},
      {"missing }", "Shader\n{\n\t\"$a\" \"b\"\n", 4},
      {"extra }", "Shader\n{\n}\n}", 4},
      {"text after the final }", "Shader\n{\n}\nOther\n{\n}", 4},
      {"empty key", "Shader\n{\n\"\" \"b\"\n}", 3},
      {"two conditions", "Shader\n{\n$a [$X360] [$WIN32] b\n}", 3},
      {"{ where a key goes", "Shader\n{\n{\n}\n}", 3},
      {"nested too deep", deep, 0},
      {"token too long", "Shader\n{\n" + std::string(5000, 'x') + " y\n}", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Validation v = validate(c.text);
    // An accepted text leaves no error to inspect, so the test stops here; the trace names the
    // case.
    ASSERT_FALSE(v.ok);
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(v.error.rfind("Material parse error.\n", 0), 0u) << v.error;
    const auto line = editorLineNumber(v.error);
    if (c.line == 0)
      EXPECT_TRUE(line && *line > 100) << v.error;
    else
      EXPECT_EQ(line, c.line) << v.error;
  }
}

// Lenient mode ignores text after the section and tolerates a missing closing brace, both refused
// in strict mode. An unterminated quote still fails.
TEST(Material, LenientModeStopsAfterTheFirstSection) {
  EXPECT_TRUE(validate("Shader { } trailing words", 1).ok);
  EXPECT_TRUE(validate("Shader { \"$a\" \"b\"", 1).ok);
  EXPECT_FALSE(validate("Shader { \"$a\" \"b }", 1).ok);
}

// The text itself is valid, so the refusal comes from the binding: deleting the bound material
// leaves nothing bound, and its id cannot be bound again.
TEST(Material, NeedsABoundMaterial) {
  vlUInt material = 0;
  ASSERT_EQ(vlCreateMaterial(&material), 1);
  vlDeleteMaterial(material);
  EXPECT_EQ(vlMaterialLoadLump("S { }", 5), 0);
  EXPECT_STRNE(vlGetLastError(), "");
  EXPECT_EQ(vlBindMaterial(material), 0);
}

TEST(Material, RealMaterialFilesValidate) {
  const std::filesystem::path folder = std::filesystem::path(MORVANE_FIXTURES_DIR) / "vmt";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no shared fixtures at " << folder;
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".vmt") continue;
    // Binary mode hands the parser the file's bytes unchanged, row ends included.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Validation v = validate(text);
    EXPECT_TRUE(v.ok) << entry.path() << "\n" << v.error;
    ++seen;
  }
  // A folder that exists but holds no .vmt file must fail, since the loop would otherwise pass
  // without checking anything.
  EXPECT_GT(seen, 0);
}

}  // namespace
