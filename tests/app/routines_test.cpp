/*
 * Checks the program's small text and number helpers: file sizes, clamping, message formatting,
 * fixed message texts and command-line arguments. Most tests run a table of inputs through one
 * function and compare the result exactly, with no window or file involved.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "program.h"
#include "messages.h"
#include "utils.h"

namespace {

TEST(FormatFileSize, UsesTheLocaleSeparators) {
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  const QLocale de(QLocale::German, QLocale::Germany);
  // A unit changes just above its limit: 1024 is still shown in bytes and 1025 as 1 KB, 1048576 is
  // still 1024 KB and 1048577 is 1.00 MB. KB are rounded to whole numbers, so 2560 / 1024 = 2.5
  // gives 3. The scaled number has no thousands separator, but the byte count has one.
  struct Case {
    uint32_t size;
    const char* english;
    const char* german;
  } cases[] = {
      {0, "0 byte", "0 byte"},
      {1024, "1,024 byte", "1.024 byte"},
      {1025, "1 KB  (1,025 byte)", "1 KB  (1.025 byte)"},
      {2560, "3 KB  (2,560 byte)", "3 KB  (2.560 byte)"},
      {1048576, "1024 KB  (1,048,576 byte)", "1024 KB  (1.048.576 byte)"},
      {1048577, "1.00 MB  (1,048,577 byte)", "1,00 MB  (1.048.577 byte)"},
      {4294967295u, "4096.00 MB  (4,294,967,295 byte)", "4096,00 MB  (4.294.967.295 byte)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFileSize(c.size, en).toStdString(), c.english) << c.size;
    EXPECT_EQ(FormatFileSize(c.size, de).toStdString(), c.german) << c.size;
  }
}

TEST(ClampValue, TestsTheUpperBoundFirst) {
  // In the fourth row the bounds are crossed. The value 4 is above the maximum 3, so 3 is returned
  // before the minimum 5 is looked at; the other order would give 5.
  struct Case {
    int32_t value, min, max, expected;
  } cases[] = {{5, 1, 10, 5}, {0, 1, 10, 1}, {11, 1, 10, 10}, {4, 5, 3, 3}, {INT32_MIN, 18, 999999, 18}};
  for (const auto& c : cases) EXPECT_EQ(ClampValue(c.value, c.min, c.max), c.expected) << c.value;
}

TEST(FormatMessage, ArgumentsAreNeverFormats) {
  // The %s and %n inside the argument must appear as plain text and not be expanded again.
  EXPECT_EQ(FormatMessage(Ka_StringsConst::SCannotOpenFile, {"%s%n.vtf"}), "Cannot open file \"%s%n.vtf\"");
  EXPECT_EQ(FormatMessage(Ka_StringsConst::SSaveChanges, {"Untitled"}), "Save changes to \"Untitled\"?");
  // A placeholder without an argument becomes empty text.
  EXPECT_EQ(FormatMessage("%s and %s", {"one"}), "one and ");
}

TEST(MessageTexts, KeepTheirBlanksAndFirstLetters) {
  EXPECT_STREQ(Ka_StringsConst::SCantInitVTFLib, "   Can't initialize VTFLib.dll!   ");
  EXPECT_STREQ(Ka_StringsConst::SCantInitHLLib, "   Can't initialize HLLib.dll!    ");
  EXPECT_STREQ(Ka_StringsConst::SVMTValidationOK, "   VMT validation successful!    ");
  // Pairs of a text and its expected first letter; the loop compares just the first character of
  // each.
  const char* firsts[][2] = {{Ka_StringsConst::SMenuFile, "F"},          {Ka_StringsConst::SMenuEdit, "E"},
                             {Ka_StringsConst::SMenuView, "V"},          {Ka_StringsConst::SMenuConfigurations, "C"},
                             {Ka_StringsConst::SMenuAbout, "A"},         {Ka_StringsConst::SButtonBegin, "B"},
                             {Ka_StringsConst::SButtonAdd, "A"}};
  for (const auto& f : firsts) EXPECT_EQ(f[0][0], f[1][0]) << f[0];
}

TEST(CommandLine, OnlyExactSwitchesCount) {
  for (const char* s : {"-regvtf", "-regvmt", "-unregvtf", "-unregvmt"}) EXPECT_TRUE(IsAssociationSwitch(s)) << s;
  // A different case, a missing dash or a trailing blank is enough to make an argument no switch.
  for (const char* s : {"-RegVtf", "regvtf", "-regvtf ", "x.vtf", ""}) EXPECT_FALSE(IsAssociationSwitch(s)) << s;
}

TEST(CommandLine, RelativePathsBecomeAbsolute) {
  const QString absolute = AbsoluteArgument("sub/a.vtf");
  // The folder in front depends on where the test runs, so just the two ends of the path are
  // checked.
  EXPECT_TRUE(absolute.startsWith('/'));
  EXPECT_TRUE(absolute.endsWith("/sub/a.vtf"));
  EXPECT_EQ(AbsoluteArgument("/x/y.vmt"), "/x/y.vmt");
}

}  // namespace
