#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "texlib.h"
#include "vmt_document.h"

namespace {

TEST(MaterialSaveName, AddsTheExtensionOnlyForTheMaterialType) {
  const struct {
    const char* chosen;
    int filter;
    const char* written;
  } rows[] = {
      {"/m/a.VMT", 1, "/m/a.VMT"}, {"/m/a.vmt", 1, "/m/a.vmt"}, {"/m/a.txt", 1, "/m/a.txt.vmt"},
      {"/m/a", 1, "/m/a.vmt"},     {"/m/a", 2, "/m/a"},         {"/m/a.txt", 2, "/m/a.txt"},
  };
  for (const auto& r : rows) EXPECT_EQ(MaterialSaveName(r.chosen, r.filter).toStdString(), r.written) << r.chosen;
}

TEST(HtmlProposal, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(HtmlProposal("Untitled"), "Untitled.html");
  EXPECT_EQ(HtmlProposal("brick.vmt"), "brick.html");
  EXPECT_EQ(HtmlProposal("a.b.vmt"), "a.b.html");
  EXPECT_EQ(HtmlProposal(".vmt"), ".vmt.html");
}

TEST(StripLeadingNonHtml, RemovesAtMostFiveLines) {
  QStringList clip = {"Version:0.9", "StartHTML:1", "EndHTML:2", "StartFragment:3", "EndFragment:4", "<html>"};
  StripLeadingNonHtml(clip);
  EXPECT_EQ(clip, QStringList{"<html>"});
  QStringList many = {"1", "2", "3", "4", "5", "6", "<x>"};
  StripLeadingNonHtml(many);
  EXPECT_EQ(many, (QStringList{"6", "<x>"}));
  QStringList page = {"<!DOCTYPE html>", "x"};
  StripLeadingNonHtml(page);
  EXPECT_EQ(page.size(), 2);
}

TEST(MaterialFiles, RoundTripByteForByte) {
  std::vector<QByteArray> samples = {"\"a\"\r\n{\r\n}\r\n", "\"a\"\n{\n}", "x\ry\r", QByteArray(), "\x80\x81\x8d\x9f\xff\r\n"};
  QByteArray every;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') every += static_cast<char>(b);
  samples.push_back(every + "\r\n" + every);
  const std::filesystem::path fixtures = std::filesystem::path(MORVANE_FIXTURES_DIR) / "vmt";
  if (std::filesystem::exists(fixtures))
    for (const auto& e : std::filesystem::recursive_directory_iterator(fixtures)) {
      QByteArray bytes;
      if (e.path().extension() == ".vmt" && ReadWholeFile(QString::fromStdString(e.path().string()), bytes))
        samples.push_back(bytes);
    }
  for (const QByteArray& bytes : samples) {
    const MaterialText m = DecodeMaterial(bytes);
    EXPECT_EQ(EncodeMaterial(m.text, m.breaks), bytes) << bytes.toStdString();
    EXPECT_FALSE(m.text.contains(QLatin1Char('\r')));
  }
}

// A stand-in parser that records how it was called.
struct FakeParser {
  static inline std::vector<std::string> calls;
  static inline vlBool createResult = 1, bindResult = 1, loadResult = 1;
  static inline const char* error = "";
  static inline std::string lump;
};

class ValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = VTFLibProcs;
    FakeParser::calls.clear();
    FakeParser::createResult = FakeParser::bindResult = FakeParser::loadResult = 1;
    FakeParser::error = "";
    VTFLibProcs.vlCreateMaterial = [](vlUInt* id) -> vlBool {
      FakeParser::calls.push_back("create");
      *id = 7;
      return FakeParser::createResult;
    };
    VTFLibProcs.vlBindMaterial = [](vlUInt id) -> vlBool {
      FakeParser::calls.push_back("bind " + std::to_string(id));
      return FakeParser::bindResult;
    };
    VTFLibProcs.vlSetInteger = [](vlInt option, vlInt value) {
      FakeParser::calls.push_back("set " + std::to_string(option) + "=" + std::to_string(value));
    };
    VTFLibProcs.vlMaterialLoadLump = [](const void* data, vlUInt size) -> vlBool {
      FakeParser::lump.assign(static_cast<const char*>(data), size);
      FakeParser::calls.push_back("load " + std::to_string(size) + (static_cast<const char*>(data)[size] == 0 ? " nul" : ""));
      return FakeParser::loadResult;
    };
    VTFLibProcs.vlGetLastError = []() -> const char* { return FakeParser::error; };
    VTFLibProcs.vlDeleteMaterial = [](vlUInt id) { FakeParser::calls.push_back("delete " + std::to_string(id)); };
  }
  void TearDown() override { VTFLibProcs = saved; }
  TVTFLibProcs saved;
};

TEST_F(ValidateTest, CallsTheParserStrictlyAndAlwaysDeletes) {
  EXPECT_EQ(ValidateMaterialText("\"a\"\r\n{\r\n}").outcome, ValidationOutcome::Valid);
  EXPECT_EQ(FakeParser::calls, (std::vector<std::string>{"create", "bind 7", "set 18=0", "load 9 nul", "delete 7"}));
  EXPECT_EQ(FakeParser::lump, "\"a\"\r\n{\r\n}");

  FakeParser::calls.clear();
  FakeParser::bindResult = 2;  // only exactly 1 binds
  EXPECT_EQ(ValidateMaterialText("x").outcome, ValidationOutcome::Nothing);
  EXPECT_EQ(FakeParser::calls, (std::vector<std::string>{"create", "bind 7", "delete 7"}));

  FakeParser::calls.clear();
  FakeParser::createResult = 0;
  EXPECT_EQ(ValidateMaterialText("x").outcome, ValidationOutcome::Nothing);
  EXPECT_EQ(FakeParser::calls, (std::vector<std::string>{"create"}));
}

TEST_F(ValidateTest, BlankTextAsksNothing) {
  EXPECT_EQ(ValidateMaterialText(" \r\n\t ").outcome, ValidationOutcome::Nothing);
  EXPECT_EQ(ValidateMaterialText("").outcome, ValidationOutcome::Nothing);
  EXPECT_TRUE(FakeParser::calls.empty());
}

TEST_F(ValidateTest, FailureGivesTheMessageAndItsLine) {
  FakeParser::loadResult = 0;
  FakeParser::error = "Material parse error.\nUnexpected '}' on line 7 (column 2).";
  ValidationResult r = ValidateMaterialText("x");
  EXPECT_EQ(r.outcome, ValidationOutcome::Invalid);
  EXPECT_EQ(r.message.text, "Unexpected '}' on line 7 (column 2).");
  EXPECT_EQ(r.message.line, 7);
  FakeParser::error = "   ";
  EXPECT_EQ(ValidateMaterialText("x").outcome, ValidationOutcome::Nothing);
}

// A material is read to its end, up to 16 MB; a bigger file, a FIFO or a folder is refused
// with a reason, without waiting on anything.
TEST(MaterialFiles, ReadsRegularFilesUpToTheLimit) {
  const QString dir = QStringLiteral(MORVANE_TEST_BIN_DIR) + QStringLiteral("/reads");
  QDir(dir).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/folder.vmt")));
  auto sparse = [&](const char* name, qint64 size) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("\"x\"") == 3 && f.resize(size));
    return path;
  };
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.vmt")).constData(), 0600), 0);
  const struct {
    QString path;
    bool reads;
    const char* reason;
  } rows[] = {
      {sparse("limit.vmt", kMaxMaterialBytes), true, ""},
      {sparse("over.vmt", kMaxMaterialBytes + 1), false, "larger than 16 MB"},
      {sparse("huge.vmt", qint64{50} << 20), false, "larger than 16 MB"},
      {dir + QStringLiteral("/pipe.vmt"), false, "not a file"},
      {dir + QStringLiteral("/folder.vmt"), false, "not a file"},
      {QStringLiteral("/proc/self/status"), true, ""},  // gives no size, yet has text
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path.toStdString());
    QByteArray bytes;
    QString reason;
    EXPECT_EQ(ReadWholeFile(r.path, bytes, &reason), r.reads) << reason.toStdString();
    if (r.reads) {
      EXPECT_FALSE(bytes.isEmpty());
    } else {
      EXPECT_TRUE(bytes.isEmpty());
      EXPECT_TRUE(reason.contains(QLatin1String(r.reason))) << reason.toStdString();
    }
  }
}

}  // namespace
