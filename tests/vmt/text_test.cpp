/*
 * Runs tables of input and expected output through the helpers that comment and uncomment text,
 * turn a file path into a quoted texture name, read a validation error and convert line breaks.
 * The tests share no state. Two of them check a round trip, where one helper has to undo the other
 * exactly.
 */
#include <gtest/gtest.h>

#include "vmt_text.h"

namespace {

// Trailing blanks of the text are dropped while the leading tab stays behind the slashes. An empty
// line in the middle still gets its prefix.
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

// Blanks between the removed pairs survive: "  //  // x" keeps 2 + 2 + 1 = 5 spaces. "///a" loses
// one pair, and the single slash left is no pair.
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
  const char* text = "\t\"$basetexture\" \"a\"\n\t\"$surfaceprop\" \"b\"\n}\n";
  EXPECT_EQ(UncommentSelection(CommentSelection(text)), text);
}

// The folder name is found in any case, and one more character after it is skipped, normally the
// slash. Only a .vtf extension is cut, and not even that when no materials folder is found.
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

// The first line is dropped only if another follows. The number has to end at a blank: "7 (" gives
// 7, while "7:" and "7," give no line.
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

TEST(LineBreaks, RoundTripEveryStyle) {
  const char* texts[] = {"a\r\nb\r\n", "a\r\nb", "a\nb\n", "a\nb", "a\rb\r", "", "one", "\r\n", "x\xff\x80\r\n"};
  for (const char* text : texts) {
    // The style is taken from the original text, because normalising drops the final break and
    // only the style still knows there was one.
    const LineBreaks style = DetectLineBreaks(text);
    EXPECT_EQ(ApplyLineBreaks(NormaliseLineBreaks(text, style), style), text) << text;
  }
  // Text without a break gets CR LF as its style.
  EXPECT_EQ(DetectLineBreaks("abc").eol, "\r\n");
  EXPECT_EQ(NormaliseLineBreaks("a\r\nb\rc\n", DetectLineBreaks("a\r\nb\rc\n")), "a\nb\nc");
}

}  // namespace
