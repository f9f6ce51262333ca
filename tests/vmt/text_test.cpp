/*
 * Checks the editor's text helpers with tables of input and expected output, plus round trips for
 * the two pairs that undo each other: comment with uncomment, and splitting line breaks with
 * joining them. The checks inside the loops do not end the test, and each names its row, so one
 * bad row does not hide the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmt_text.h"

namespace {

// Trailing blanks of a line are dropped. In "a\n\n" the empty second line gets its slashes, but
// the nothing after the last break does not.
TEST(CommentSelection, PrefixesEveryLineAndKeepsTheFinalBreak) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""},
      {"a", "//a"},
      {"a\nb\nc", "//a\n//b\n//c"},
      {"a\nb\nc\n", "//a\n//b\n//c\n"},  // the next line is not joined
      {"\tx  \t", "//\tx"},
      {"a\n\n", "//a\n//\n"},
  };
  for (auto [in, out] : rows) EXPECT_EQ(CommentSelection(in), out) << in;
}

// Blanks among the leading slashes stay: "  //  // x" keeps 2 + 2 + 1 blanks. Slashes go in pairs,
// so "///a" keeps one.
TEST(UncommentSelection, RemovesLeadingRunsOnly) {
  const std::pair<const char*, const char*> rows[] = {
      {"  //  // x", "     x"},
      {"///a", "/a"},
      {"a // b", "a // b"},
      {"\t//\"$x\" 1\n//b\n", "\t\"$x\" 1\nb\n"},
      {"////", ""},
      {"", ""},
  };
  for (auto [in, out] : rows) EXPECT_EQ(UncommentSelection(in), out) << in;
}

TEST(UncommentSelection, UndoesCommentOverWholeLines) {
  // No line here ends in blanks, since commenting would drop them and the round trip could not
  // restore them.
  const char* text = "\t\"$basetexture\" \"a\"\n\t\"$surfaceprop\" \"b\"\n}\n";
  EXPECT_EQ(UncommentSelection(CommentSelection(text)), text);
}

TEST(MaterialTexturePath, FollowsTheMaterialsFolder) {
  const std::pair<const char*, const char*> rows[] = {
      {"/game/materials/brick/wall01.vtf", "\"brick/wall01\""},
      {"/game/MATERIALS/brick/wall01.VTF", "\"brick/wall01\""},
      {"/game/mymaterialsX/a.vtf", "\"/a\""},  // inside a longer name; the X is skipped
      {"/tmp/other/wall.vtf", "\"/tmp/other/wall.vtf\""},  // no materials folder: the whole path
      {"/game/materials/a.png", "\"a.png\""},
      {"/game/materials", "\"\""},
      {"/game/materials/", "\"\""},
      {"/game/materials/back\\slash.vtf", "\"back\\slash\""},
  };
  for (auto [in, out] : rows) EXPECT_EQ(MaterialTexturePath(in), out) << in;
}

// The first line goes only if another follows. A number counts only with a blank behind it, so
// "7:" and "7," give no line.
TEST(ParseValidationError, DropsTheFirstLineAndFindsTheLine) {
  struct Row {
    const char* error;
    const char* text;
    int line;  // 0: none
  } rows[] = {
      {"Material parse error.\nUnexpected end on line 7 (column 3).", "Unexpected end on line 7 (column 3).", 7},
      {"  \r\n\t ", "", 0},
      {"", "", 0},
      {"Error.\nBad key on line 7: x", "Bad key on line 7: x", 0},
      {"Error.\nBad key on line 7, x", "Bad key on line 7, x", 0},
      {"Error.\nBad key on line 12", "Bad key on line 12", 0},  // no blank after the number
      {"single line 4 here", "single line 4 here", 4},
      {"abc12 x", "abc12 x", 12},  // no "line": the text less three characters
      {"Error.\nno number on line x y", "no number on line x y", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.error);
    const ValidationMessage m = ParseValidationError(r.error);
    EXPECT_EQ(m.text, r.text);
    EXPECT_EQ(m.line.value_or(0), r.line);
  }
}

// The field inner holds the breaks between lines and last the one that ends the text, which lfText
// leaves out; eol is the first break, or CR LF if there is none. A run of CRs counts as one break
// only when an LF follows it.
TEST(LineBreaks, EveryLineKeepsItsOwnBreak) {
  using namespace std::string_literals;
  const struct Row {
    std::string text, lfText, eol;
    std::vector<std::string> inner;
    std::string last;
  } rows[] = {
      {"a\nb\n", "a\nb", "\n", {"\n"}, "\n"},
      {"a\r\nb", "a\nb", "\r\n", {"\r\n"}, ""},
      {"a\rb\r", "a\nb", "\r", {"\r"}, "\r"},
      {"a\r\nb\nc\rd", "a\nb\nc\nd", "\r\n", {"\r\n", "\n", "\r"}, ""},
      {"a\nb\r\n", "a\nb", "\n", {"\n"}, "\r\n"},
      {"a\r\r\nb\r\r\n", "a\nb", "\r\r\n", {"\r\r\n"}, "\r\r\n"},
      {"a\r\nb\r\r\nc", "a\nb\nc", "\r\n", {"\r\n", "\r\r\n"}, ""},
      {"a\r\rb", "a\n\nb", "\r", {"\r", "\r"}, ""},  // CRs without an LF: an empty line between
      {"a\n\rb", "a\n\nb", "\n", {"\n", "\r"}, ""},   // LF then CR is two breaks
      {"a\n\n", "a\n", "\n", {"\n"}, "\n"},
      {"\r\n", "", "\r\n", {}, "\r\n"},
      {"one", "one", "\r\n", {}, ""},
      {"", "", "\r\n", {}, ""},
      {"x\xff\x80\0\r\n"s, "x\xff\x80\0"s, "\r\n", {}, "\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const SplitText split = SplitLineBreaks(r.text);
    EXPECT_EQ(split.lfText, r.lfText);
    EXPECT_EQ(split.breaks.eol, r.eol);
    EXPECT_EQ(split.breaks.inner, r.inner);
    EXPECT_EQ(split.breaks.last, r.last);
    EXPECT_EQ(JoinLineBreaks(split.lfText, split.breaks), r.text);
  }
}

TEST(LineBreaks, NewLinesTakeTheFirstBreak) {
  LineBreaks breaks = SplitLineBreaks("a\nb\r\nc\r").breaks;
  // The third break of the joined text has no entry at all; like the empty one it takes eol, here
  // "\n", and the kept "\r" closes the text.
  breaks.inner = {"", "\r\n"};  // the editor reports a new first break as empty
  EXPECT_EQ(JoinLineBreaks("a\nb\nc\nd", breaks), "a\nb\r\nc\nd\r");
  EXPECT_EQ(JoinLineBreaks("a\nb", LineBreaks{}), "a\r\nb");
}

}  // namespace
