#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ini_file.h"
#include "unprivileged.h"

namespace {

TEST(IniParseInteger, AcceptsDecimalAndBothHexForms) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"300", 300},        {"-5", -5},          {"+7", 7},
      {"0x200", 512},      {"0X1f", 31},        {"$200", 512},
      {"$FFFFFFFF", -1},   {"0xFF00000C", static_cast<int32_t>(0xFF00000Cu)},
      {"-2147483648", INT32_MIN},               {"2147483647", INT32_MAX},
      {"2147483648", std::nullopt},             {"$100000000", std::nullopt},
      {"0x", std::nullopt}, {"$", std::nullopt}, {"", std::nullopt},
      {"abc", std::nullopt}, {"yes", std::nullopt}, {"12a", std::nullopt},
      {"-", std::nullopt},  {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TIniFile::ParseInteger(c.text), c.value) << c.text;
}

TEST(IniRead, TrimsUnquotesAndMatchesWithoutCase) {
  const TIniFile ini = TIniFile::FromBytes(
      "[form]\r\n"
      "width=  300  \r\n"
      "Height=\"400\"\r\n"
      "Name='x'\r\n"
      "Odd=\"y'\r\n"
      "[FORM]\r\n"
      "Width=999\r\n"
      "[Other]\r\n"
      "Empty=\r\n");
  EXPECT_EQ(ini.ReadInteger("FORM", "Width", 0), 300);
  EXPECT_EQ(ini.ReadInteger("Form", "HEIGHT", 0), 400);
  EXPECT_EQ(ini.ReadString("FORM", "Name", ""), QByteArray("x"));
  EXPECT_EQ(ini.ReadString("FORM", "Odd", ""), QByteArray("\"y'"));
  EXPECT_EQ(ini.ReadString("other", "empty", "fallback"), QByteArray());
  EXPECT_EQ(ini.ReadInteger("other", "empty", 7), 7);
  EXPECT_EQ(ini.ReadInteger("missing", "key", 7), 7);
  EXPECT_TRUE(ini.ValueExists("OTHER", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("OTHER", "absent"));
}

TEST(IniRead, BooleansAreIntegers) {
  const TIniFile ini = TIniFile::FromBytes("[B]\nOne=1\nTwo=2\nZero=0\nYes=yes\n");
  EXPECT_TRUE(ini.ReadBool("B", "One", false));
  EXPECT_TRUE(ini.ReadBool("B", "Two", false));
  EXPECT_FALSE(ini.ReadBool("B", "Zero", true));
  EXPECT_TRUE(ini.ReadBool("B", "Yes", true));
  EXPECT_FALSE(ini.ReadBool("B", "Yes", false));
}

TEST(IniRead, CapsValuesAt2047Characters) {
  const QByteArray longValue(3000, 'a');
  const TIniFile ini = TIniFile::FromBytes("[P]\nCurrent=" + longValue + "\n");
  EXPECT_EQ(ini.ReadString("P", "Current", "").size(), 2047);
}

TEST(IniWrite, UpdatesInPlaceAndKeepsEverythingElse) {
  TIniFile ini = TIniFile::FromBytes(
      "; settings\r\n"
      "[Unknown]\r\n"
      "Keep=me\r\n"
      "\r\n"
      "[FORM]\r\n"
      "width=300\r\n"
      "Stale=1\r\n"
      "\r\n"
      "[VIEW]\r\n"
      "Smooth=0\r\n");
  ini.WriteInteger("form", "Width", 640);
  ini.WriteInteger("FORM", "Height", 480);
  ini.DeleteKey("FORM", "stale");
  ini.WriteBool("EDITOR", "AutoCompletion", true);
  EXPECT_EQ(ini.ToBytes(),
            QByteArray("; settings\r\n"
                       "[Unknown]\r\n"
                       "Keep=me\r\n"
                       "\r\n"
                       "[FORM]\r\n"
                       "Width=640\r\n"
                       "Height=480\r\n"
                       "\r\n"
                       "[VIEW]\r\n"
                       "Smooth=0\r\n"
                       "[EDITOR]\r\n"
                       "AutoCompletion=1\r\n"));
}

TEST(IniWrite, KeepsLineFeedEndingsAndStartsNewFilesWithCrLf) {
  TIniFile lf = TIniFile::FromBytes("[A]\nX=1\n");
  lf.WriteInteger("A", "Y", 2);
  EXPECT_EQ(lf.ToBytes(), QByteArray("[A]\nX=1\nY=2\n"));

  TIniFile fresh = TIniFile::FromBytes(QByteArray());
  fresh.WriteString("PATHS", "Current", "/home/\xc3\xa9/");
  EXPECT_EQ(fresh.ToBytes(), QByteArray("[PATHS]\r\nCurrent=/home/\xc3\xa9/\r\n"));
}

TEST(IniFile, SavesAtomicallyAndReadsBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("Config.ini");
  {
    TIniFile ini(path);
    EXPECT_TRUE(ini.ReadOk());
    ini.WriteInteger("FORM", "Width", 800);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile back(path);
  EXPECT_EQ(back.ReadInteger("FORM", "Width", 0), 800);
}

TEST(IniFile, FailedSaveLeavesTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const UnprivilegedScope user({dir.path().toStdString()});
  ASSERT_TRUE(user.ok()) << user.error();
  const QString path = dir.filePath("Config.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[FORM]\r\nWidth=1\r\n");
  file.close();
  file.setPermissions(QFile::ReadOwner);
  TIniFile ini(path);
  ini.WriteInteger("FORM", "Width", 2);
  QString error;
  EXPECT_FALSE(ini.UpdateFile(&error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("[FORM]\r\nWidth=1\r\n"));
}

}  // namespace
