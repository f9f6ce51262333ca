#include <gtest/gtest.h>

#include "cp1252.h"

namespace {

TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = cp1252::toUnicode(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_TRUE(cp1252::canEncode(text));
  EXPECT_EQ(cp1252::fromUnicode(text), all);
}

TEST(Cp1252, MapsTheSpecialBytes) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
  } cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
               {0x9D, 0x009D}, {0x9F, 0x0178}, {0xE9, 0x00E9}, {0x41, 0x0041}};
  for (const auto& c : cases) {
    EXPECT_EQ(cp1252::toUnicode(c.byte).unicode(), c.unicode) << int(c.byte);
    unsigned char back = 0;
    EXPECT_TRUE(cp1252::fromUnicode(QChar(c.unicode), back));
    EXPECT_EQ(back, c.byte);
  }
}

TEST(Cp1252, CharactersOutsideTheTableBecomeQuestionMarks) {
  const QString text = QStringLiteral("a\u4E2Db\u0100");
  EXPECT_FALSE(cp1252::canEncode(text));
  EXPECT_EQ(cp1252::fromUnicode(text), QByteArray("a?b?"));
}

TEST(Cp1252, CaseMappingCoversAccentedLetters) {
  struct Case {
    unsigned char lower, upper;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9}, {0xFE, 0xDE}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
  for (const auto& p : pairs) {
    EXPECT_EQ(cp1252::toUpper(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(cp1252::toLower(p.upper), p.lower) << int(p.upper);
  }
  for (unsigned char same : {0xF7, 0xD7, 0xDF, 0xB5, 0x20, 0x31})
    EXPECT_EQ(cp1252::toUpper(same), same) << int(same);
  EXPECT_TRUE(cp1252::equalsIgnoreCase("FileBrowser", "FILEBROWSER"));
  EXPECT_TRUE(cp1252::equalsIgnoreCase("\xe9t\xe9", "\xc9T\xc9"));
  EXPECT_FALSE(cp1252::equalsIgnoreCase("FORM", "FORMS"));
}

}  // namespace
