/*
 * Splits lines of material text into tokens and compares them, written out as one string, with the
 * expected sequence. Render puts each token's kind beside the text it covers, so a wrong position
 * or length shows up as well as a wrong kind. Words count as keys, parameters or headers only if
 * the global keyword lists hold them; the fixture fills those lists before each of its tests and
 * clears them after. Changes to the lists are followed here by a call of KeywordListsChanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmt_keywords.h"
#include "vmt_tokenizer.h"

namespace {

const char* KindName(uint8_t k) {
  switch (k) {
    case tkNull: return "Null";
    case tkSpace: return "Space";
    case tkComment: return "Comment";
    case tkKey: return "Key";
    case tkParametre: return "Param";
    case tkHeader: return "Header";
    case tkSymbol: return "Symbol";
    case tkQuote: return "Quote";
    case tkNumber: return "Number";
    case tkUnknown: return "Unknown";
    // A kind without a name prints as "?", so a stray value fails the comparison and can't pass
    // for a known one.
    default: return "?";
  }
}

// "Kind(text) Kind(text) ..." with the closing Null.
std::string Render(std::string_view line) {
  std::string out;
  for (const VmtToken& t : TokenizeLine(line)) {
    if (!out.empty()) out += ' ';
    out += KindName(t.kind);
    if (t.kind != tkNull) out += "(" + std::string(line.substr(t.pos, t.len)) + ")";
  }
  return out;
}

class TokenizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One name has capitals and one has none, so that case is ignored on the list's side as well
    // as the line's.
    DollarParamList = {"$basetexture", "$SurfaceProp"};
    PercentParamList = {"%keywords"};
    ShaderNameList = {"LightmappedGeneric", "Water"};
    KeywordListsChanged();
  }
  void TearDown() override {
    DollarParamList.clear();
    PercentParamList.clear();
    ShaderNameList.clear();
    KeywordListsChanged();
  }
};

struct Case {
  const char* why;
  // A std::string, not a char pointer, because the NUL row needs a length of 3 that runs past its
  // zero byte.
  std::string line;
  const char* tokens;
};

// A listed word becomes one token. An unlisted one yields a single Unknown byte and scanning
// resumes at the next byte, hence the long rows of single letters. It also explains
// "a$basetexture": after the a, the key is still found. Shader names are stricter and match at the
// line start or after a quote, but not after a letter.
TEST_F(TokenizerTest, EveryFirstByteClass) {
  // A number is a run of digits and dots. It may start at the line start or after a blank, "[" or
  // "{", and counts only if the run ends properly: "1e5" falls apart into three Unknown bytes,
  // while "1.2.3" is one Number. The high byte row splits its literal in two because a hex escape
  // would otherwise take in the digit after it.
  const Case cases[] = {
      {"empty line", "", "Null"},
      {"quoted key and value", "\t\"$basetexture\" \"x\"",
       "Space(\t) Quote(\") Key($basetexture) Quote(\") Space( ) Quote(\") Unknown(x) Quote(\") Null"},
      {"key in other case, list in other case", "\"$BaseTexture\" \"$surfaceprop\"",
       "Quote(\") Key($BaseTexture) Quote(\") Space( ) Quote(\") Key($surfaceprop) Quote(\") Null"},
      {"a tab does not end a word", "$basetexture\tv", "Unknown($) Unknown(b) Unknown(a) Unknown(s) Unknown(e) "
       "Unknown(t) Unknown(e) Unknown(x) Unknown(t) Unknown(u) Unknown(r) Unknown(e) Space(\t) Unknown(v) Null"},
      {"$ word after a letter still counts", "a$basetexture", "Unknown(a) Key($basetexture) Null"},
      {"unlisted $ word", "$x", "Unknown($) Unknown(x) Null"},
      {"percent", "\"%KEYWORDS\"", "Quote(\") Param(%KEYWORDS) Quote(\") Null"},
      {"comment inside quotes", "\"a//b\" c", "Quote(\") Unknown(a) Comment(//b\" c) Null"},
      {"lone slash", "a/b", "Unknown(a) Unknown(/) Unknown(b) Null"},
      {"vector", "[1 0.5 0]", "Unknown([) Number(1) Space( ) Number(0.5) Space( ) Number(0) Unknown(]) Null"},
      {"sign", "-1", "Unknown(-) Unknown(1) Null"},
      {"exponent", " 1e5", "Space( ) Unknown(1) Unknown(e) Unknown(5) Null"},
      {"dotted run", " 1.2.3 ", "Space( ) Number(1.2.3) Space( ) Null"},
      {"digit at line start", "12", "Number(12) Null"},
      {"digit after letter", "a1", "Unknown(a) Unknown(1) Null"},
      {"digit after a high byte", "\xE9" "1", "Unknown(\xE9) Unknown(1) Null"},
      {"number in braces", "{255 0}", "Symbol({) Number(255) Space( ) Number(0) Symbol(}) Null"},
      {"shader at line start, any case", "LIGHTMAPPEDGENERIC", "Header(LIGHTMAPPEDGENERIC) Null"},
      {"shader after quote", "\"water\"", "Quote(\") Header(water) Quote(\") Null"},
      {"shader after a letter", "xwater", "Unknown(x) Unknown(w) Unknown(a) Unknown(t) Unknown(e) Unknown(r) Null"},
      {"CR LF is one space", "a\r\nb", "Unknown(a) Space(\r\n) Unknown(b) Null"},
      {"lone LF and CR", "\n\r", "Space(\n) Space(\r) Null"},
      {"control bytes are blanks", "\x01\x1f ", "Space(\x01\x1f ) Null"},
      {"bang and DEL and high bytes", "!\x7f\xff", "Unknown(!) Unknown(\x7f) Unknown(\xff) Null"},
      {"NUL ends the line", std::string("a\0b", 3), "Unknown(a) Null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Render(c.line), c.tokens);
  }
}

// The fixture's names must not linger after the lists are cleared: the same key that matches in
// the table above now falls into single bytes.
TEST_F(TokenizerTest, EmptyListsColourNothing) {
  DollarParamList.clear();
  PercentParamList.clear();
  ShaderNameList.clear();
  KeywordListsChanged();
  EXPECT_EQ(Render("\"$basetexture\""), "Quote(\") Unknown($) Unknown(b) Unknown(a) Unknown(s) Unknown(e) Unknown(t) "
                                        "Unknown(e) Unknown(x) Unknown(t) Unknown(u) Unknown(r) Unknown(e) Quote(\") Null");
}

TEST_F(TokenizerTest, ProtocolEndsAtOnceOnEmptyLineAndEveryByteAdvances) {
  VmtTokenizer t;
  // End of line has to be reported right after SetLine, before any step forward.
  t.SetLine("", 3);
  EXPECT_TRUE(t.GetEol());
  EXPECT_EQ(t.GetToken(), "");
  // Every single byte and every pair yields tokens covering the line exactly.
  for (int a = 1; a < 256; ++a)
    for (int b : {0, 1, int('"'), int('/'), int('1'), int('a'), 0xC0}) {
      std::string line{static_cast<char>(a)};
      // A zero for b means "no second byte", not a NUL, since a NUL would end the line early. For
      // the same reason a starts at 1.
      if (b) line += static_cast<char>(b);
      int32_t covered = 0;
      for (const VmtToken& tok : TokenizeLine(line)) {
        // Equal positions rule out gaps and overlaps between tokens, and the sum after the loop
        // proves that nothing was left over at the end.
        ASSERT_EQ(tok.pos, covered);
        covered += tok.len;
      }
      ASSERT_EQ(covered, static_cast<int32_t>(line.size()));
    }
}

// Kinds without an attribute give -1, and two kinds share the text attribute.
TEST(TokenKinds, MapToTheSortedAttributeIndex) {
  const std::pair<uint8_t, int> rows[] = {{tkNull, -1}, {1, attrText}, {tkSpace, attrSpace}, {tkComment, attrComment},
                                          {tkKey, attrKey}, {tkParametre, attrParametre}, {tkHeader, attrHeader},
                                          {tkSymbol, attrSymbol}, {tkQuote, attrQuote}, {tkNumber, attrNumber},
                                          {tkUnknown, attrText}, {11, -1}};
  for (auto [kind, attr] : rows) EXPECT_EQ(AttributeIndexOfKind(kind), attr) << int(kind);
  // The attributes are numbered by sorted name: Comment, Header, Key and so on up to Text. That
  // makes Key 2 and Text 8; a name added in between would shift the later ones.
  EXPECT_EQ(attrKey, 2);
  EXPECT_EQ(attrText, 8);
}

}  // namespace
