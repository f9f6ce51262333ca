// The properties window over the real texture library: every General field against the
// file's own header for real files, the thumbnail's pixels, the flags list, the resource
// report and its copy, and the guards against what the library may hand over.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>

#include "infowin.h"
#include "properties_info.h"
#include "skin.h"
#include "support.h"

using namespace infowintest;

namespace {

// Copying the bytes avoids an unaligned read, since some header fields sit at odd offsets such as
// 57. The value is taken in the machine's byte order, which agrees with the file on a
// little-endian machine. The four bytes from the given offset on must lie inside the array.
uint32_t u32(const QByteArray& b, int at) {
  uint32_t v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}
// The same for two bytes; the depth at offset 63 is one of the unaligned fields.
uint16_t u16(const QByteArray& b, int at) {
  uint16_t v;
  std::memcpy(&v, b.constData() + at, 2);
  return v;
}
float f32(const QByteArray& b, int at) {
  float v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}
// Formats with a fixed number of decimals and puts in the system's decimal point, so the expected
// texts follow the locale the tests run under.
QString decimal(double v, int n) {
  return QString::number(v, 'f', n).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}
QString formatName(int32_t format) {
  std::string name;
  VTF_FormatName(format, name);
  return QString::fromStdString(name);
}
// Uses the program's own grouping with the system's separator; the grouping itself is tested
// without a window elsewhere.
QString grouped(uint64_t v) {
  return QString::fromStdString(infowin::groupedNumber(v, QLocale::system().groupSeparator().toStdString()));
}

// The General page as the file's header gives it.
QStringList generalFromHeader(const QByteArray& b, const QString& name, const QString& folder) {
  // The list below follows the order of the window's GeneralEdits, so the two can be compared as a
  // whole, and other tests pick entries by index, such as 8 for the start frame. Two entries
  // depend on the file: the depth is read only from minor version 2 on and is otherwise 1, and the
  // start frame is 0 unless there are several frames.
  const uint32_t minor = u32(b, 8);
  const uint32_t frames = u16(b, 24);
  const uint32_t flags = u32(b, 20);
  return {name,
          folder,
          FormatFileSize(static_cast<uint32_t>(b.size())),
          QStringLiteral("%1.%2").arg(u32(b, 4)).arg(minor),
          QString::number(u16(b, 16)),
          QString::number(u16(b, 18)),
          formatName(static_cast<int32_t>(u32(b, 52))),
          QString::number(frames),
          QString::number(frames > 1 ? u16(b, 26) : 0),
          QString::number(flags & 0x4000 ? 6 : 1),
          QString::number(minor >= 2 ? u16(b, 63) : 1),
          QString::number(uint8_t(b[56])),
          decimal(f32(b, 48), 2),
          QStringLiteral("[%1   %2   %3]").arg(decimal(f32(b, 32), 3), decimal(f32(b, 36), 3), decimal(f32(b, 40), 3))};
}

// The resource report as the file's dictionary gives it (image data last in these files).
QStringList reportFromDictionary(const QByteArray& b) {
  // Files below minor version 3 have no dictionary, so the report is the single line. Otherwise
  // the entry count is at 68, and entries of eight bytes start at 80, each a type followed by a
  // value.
  if (u32(b, 8) < 3) return {QStringLiteral("Resources: 0")};
  QStringList lines;
  const uint32_t count = u32(b, 68);
  // The dictionary gives only an offset for the thumbnail, so its size is worked out from its
  // format and its two sides, which are single bytes.
  const uint32_t thumbnailBytes =
      static_cast<uint32_t>(vtftest::imageSize(static_cast<int32_t>(u32(b, 57)), uint8_t(b[61]), uint8_t(b[62])));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = u32(b, 80 + 8 * i), value = u32(b, 84 + 8 * i);
    if (type == 0x02435243) {
      // The checksum is the entry's value itself, not an offset. toUpper applies to the digits
      // alone, so the "x" of the prefix stays small.
      lines << QStringLiteral("Cyclic Redundancy Check")
            << QStringLiteral(" Checksum=0x") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
    } else if (type == 0x01) {
      lines << QStringLiteral("Thumbnail Image") << QStringLiteral(" Size=%1 byte").arg(grouped(thumbnailBytes));
    } else if (type == 0x30) {
      // The value is the offset of the image data, which runs to the end of the file, so the size
      // is the file's length minus that offset.
      lines << QStringLiteral("Image") << QStringLiteral(" Size=%1 byte").arg(grouped(b.size() - value));
    } else {
      // For other types the value is an offset to data that begins with its own four-byte size.
      lines << QStringLiteral("Unknown") << QStringLiteral(" Size=%1 byte").arg(grouped(u32(b, int(value))));
    }
    lines << QStringLiteral(" ");
  }
  return lines;
}

}  // namespace

// One window serves all tests, so each fill has to replace what the previous texture left in it.
// The library table is saved once and put back after each test, which lets a test swap single
// functions freely.
class PropertiesTest : public QObject {
  Q_OBJECT

  TWin_Properties* window_ = nullptr;
  TVTFLibProcs saved_;

  QStringList general() const {
    QStringList texts;
    for (QLineEdit* e : window_->GeneralEdits) texts << e->text();
    return texts;
  }
  QStringList thumbnailFields() const {
    return {window_->VexaEdit001->text(), window_->VexaEdit002->text(), window_->VexaEdit003->text()};
  }
  // The menu item is enabled or disabled when the menu is about to open, so that handler has to
  // run before the state is read.
  bool copyEnabled() {
    window_->PM_RESDyspPopup();
    return window_->PMI_01->isEnabled();
  }
  void openWritten(const vtftest::VtfSpec& s) { QVERIFY(openTexture(toBytes(vtftest::writeVtf(s).file))); }

 private slots:
  void initTestCase() {
    SkinInitialize();
    if (!loadLibrary()) QSKIP("the texture library is not built");
    // The copy is taken after the library is loaded; taken earlier it would hold a table without
    // the loaded functions, and cleanup would put that one back.
    saved_ = VTFLibProcs;
    window_ = new TWin_Properties;
    Win_Properties = window_;
  }
  void cleanupTestCase() {
    Win_Properties = nullptr;
    delete window_;
  }
  // Runs after each test, including a failed one, so a replaced library function cannot reach the
  // next test.
  void cleanup() { VTFLibProcs = saved_; }

  void realFilesAgainstTheirHeaders_data() {
    QTest::addColumn<QString>("file");
    for (const char* f : {"vtf/srctools/test_save_rgba8888.vtf", "vtf/srctools/test_save_dxt5.vtf", "vtf/srctools/hotspot.vtf",
                          "vtf/pillow/vtf_ia88.vtf", "vtf/vtf-rs/vtf_74.vtf", "vtf/vtf-rs/out.vtf", "vtf/galaco/test.vtf",
                          "vtf/galaco/test3.vtf"})
      QTest::newRow(f) << QString::fromLatin1(f);
  }
  void realFilesAgainstTheirHeaders() {
    QFETCH(QString, file);
    const QByteArray bytes = readFixture(file);
    if (bytes.isEmpty()) QSKIP("the shared fixtures are not there");
    const QString name = file.section(QLatin1Char('/'), -1);
    QVERIFY(openTexture(bytes, name, QStringLiteral("/fixtures/")));
    // This one call fills the fields, the thumbnail pictures, ImageFlags and ResourceLines. The
    // expected values are read from the raw bytes instead of the library, so a misread by the
    // library would show.
    window_->VP_GetInfo();
    QCOMPARE(general(), generalFromHeader(bytes, name, QStringLiteral("/fixtures/")));
    QCOMPARE(ImageFlags, u32(bytes, 20));
    QCOMPARE(ResourceLines, reportFromDictionary(bytes));
    // The copy command follows the number of lines: a report of one line cannot be copied.
    QCOMPARE(copyEnabled(), ResourceLines.size() > 1);
    const bool hasThumbnail = uint8_t(bytes[61]) > 0 && uint8_t(bytes[62]) > 0;
    if (hasThumbnail) {
      QCOMPARE(thumbnailFields(), QStringList({QString::number(uint8_t(bytes[61])), QString::number(uint8_t(bytes[62])),
                                               formatName(static_cast<int32_t>(u32(bytes, 57)))}));
    } else {
      QCOMPARE(thumbnailFields(), QStringList({"0", "0", "Unknow"}));
    }
    for (SkinImage* image : window_->VexaImgs) QCOMPARE(image->isHidden(), !hasThumbnail);
  }

  void thumbnailPixelsRowsFromTheTop() {
    // test_save_rgba8888.vtf keeps a 16 x 16 RGB888 thumbnail at offset 96.
    const QByteArray bytes = readFixture(QStringLiteral("vtf/srctools/test_save_rgba8888.vtf"));
    if (bytes.isEmpty()) QSKIP("the shared fixtures are not there");
    QVERIFY(openTexture(bytes));
    window_->VP_GetInfo();
    // The four pictures show the 16 x 16 thumbnail enlarged one to four times.
    const int sides[4] = {16, 32, 48, 64};
    for (int i = 0; i < 4; ++i) {
      const QImage picture = window_->VexaImgs[i]->picture();
      QCOMPARE(picture.size(), QSize(sides[i], sides[i]));
      const int scale = sides[i] / 16;
      // Samples rows 0, 5, 10 and 15 and six columns, which is enough to reveal an upside-down
      // picture or swapped colour channels.
      for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 3) {
          const int at = 96 + (y * 16 + x) * 3;
          const QRgb want = qRgb(uint8_t(bytes[at]), uint8_t(bytes[at + 1]), uint8_t(bytes[at + 2]));
          // Reads the middle of each enlarged pixel, away from its edges: at four times the size,
          // column 3 is read at 3 * 4 + 2 = 14.
          QCOMPARE(picture.pixel(x * scale + scale / 2, y * scale + scale / 2), want);
        }
    }
  }

  void writtenTextureWithEveryResource() {
    vtftest::VtfSpec s;
    s.frames = 4;
    s.firstFrame = 2;
    s.bumpmapScale = 1.5f;
    s.flags = 0x0C;  // Clamp S, Clamp T
    s.thumbnailFormat = 0;
    s.thumbnailWidth = 2;
    s.thumbnailHeight = 1;
    // Two RGBA pixels, red with alpha 0 and blue with alpha 255. Red must still come out as full
    // red, which it would not if the alpha were applied.
    s.thumbnail = vtftest::Bytes{255, 0, 0, 0, 0, 0, 255, 255};  // the alpha is dropped
    const std::string kv = "\"Information\"\n{\n\t\"Author\" \"Someone\"\n\t\"Contact\"\t\"tabbed\"\n}\n";
    // The first two entries carry their value in the dictionary itself, and the third has data of
    // its own. In 0x0000070B the lowest byte is 11 for Clamp U and the next is 7 for Clamp V.
    s.resources = {{0x02435243, 0xCAFEF00D, {}, false},
                   {0x02444F4C, 0x0000070B, {}, false},
                   {0x0044564B, 0, vtftest::Bytes(kv.begin(), kv.end()), true}};
    openWritten(s);
    window_->VP_GetInfo();
    QCOMPARE(general().mid(7, 2), QStringList({"4", "2"}));  // frames and start frame
    QCOMPARE(general().at(12), decimal(1.5, 2));
    QCOMPARE(general().at(13), QStringLiteral("[%1   %2   %3]").arg(decimal(0.25, 3), decimal(0.5, 3), decimal(0.75, 3)));
    QCOMPARE(thumbnailFields(), QStringList({"2", "1", "RGBA8888"}));
    const QImage picture = window_->VexaImgs[3]->picture();
    // The width of 2 is enlarged 32 times to 64, and the height of 1 by the same factor to 32.
    // Columns 0 to 31 are therefore red and 32 to 63 blue, which the points at 10 and 40 check.
    QCOMPARE(picture.size(), QSize(64, 32));  // scaled up keeping its proportions
    QCOMPARE(picture.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(40, 10), qRgb(0, 0, 255));
    // In the order of the file's dictionary, sorted by type.
    const QStringList want = {"Thumbnail Image", " Size=8 byte", " ", "Image", " Size=256 byte", " ",
                              "Information", " Author=Someone", " Contact\ttabbed",
                              QStringLiteral(" Size=%1 byte").arg(kv.size()), " ",
                              "Cyclic Redundancy Check", " Checksum=0xCAFEF00D", " ",
                              "LOD Settings", " Clamp U=11", " Clamp V=7", " "};
    // The image size is 4 frames of 4 x 4 pixels at 4 bytes, so 256. The second pair keeps its tab
    // because only a blank between name and value turns into "=".
    QCOMPARE(ResourceLines, want);
    QVERIFY(copyEnabled());
    window_->PMI_01Click();
    QCOMPARE(QApplication::clipboard()->text(), want.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }

  void singleFrameShowsStartFrameZero() {
    vtftest::VtfSpec s;
    s.firstFrame = 3;
    openWritten(s);
    window_->VP_GetInfo();
    QCOMPARE(general().at(8), QStringLiteral("0"));
  }

  // Without a thumbnail entry the image block is the whole report: 32 * 32 * 4 = 4096 bytes. Its
  // three lines are enough for the copy command.
  void imageOnlyReportIsThreeLinesAndCopies() {
    vtftest::VtfSpec s;
    s.width = s.height = 32;
    s.writeThumbnailEntry = false;
    openWritten(s);
    window_->VP_GetInfo();
    QCOMPARE(ResourceLines, QStringList({"Image", " Size=" + grouped(4096) + " byte", " "}));
    QVERIFY(copyEnabled());
  }

  void reportWithoutResources() {
    vtftest::VtfSpec old;
    old.minor = 2;
    openWritten(old);
    window_->VP_GetInfo();
    QCOMPARE(ResourceLines, QStringList({"Resources: 0"}));
    QVERIFY(!copyEnabled());
    vtftest::VtfSpec none;  // supports resources, the library lists none
    openWritten(none);
    // The function is replaced after the texture is opened, so just the fill sees a count of zero.
    // The report is then empty, unlike the one line given for a version without resources.
    VTFLibProcs.vlImageGetResourceCount = [] { return vlUInt{0}; };
    window_->VP_GetInfo();
    QVERIFY(ResourceLines.isEmpty());
    QVERIFY(!copyEnabled());
  }

  void flagsListTicksTheSetBits() {
    vtftest::VtfSpec s;
    // Bits 0, 13 and 29 cover the first row, one in the middle and the last of the thirty.
    s.flags = (1u << 0) | (1u << 13) | (1u << 29);
    openWritten(s);
    window_->VP_GetInfo();
    const QImage list = window_->VexaFlagsPrinter->picture();
    // The row height follows the window's font, so the sample points are computed from it and hold
    // for any font size.
    const int row = QFontMetrics(window_->font()).height() + 3;
    QVERIFY(list.height() >= 30 * row + 1);
    const QRgb tick = ToQColor(clWindowFrame).rgb();
    for (int bit = 0; bit < 30; ++bit) {
      // The tick's corner (12, y + 13) is drawn only for a set bit.
      const bool set = s.flags & (1u << bit);
      // Comparing two truth values makes a tick on an unset bit fail as well as a missing one. The
      // second point, at (19, y + 5), is the other end of the tick.
      QCOMPARE(list.pixel(12, bit * row + 13) == tick, set);
      QCOMPARE(list.pixel(19, bit * row + 5) == tick, set);
    }
  }

  void resourceTableRowsAndNameColumn() {
    // The report is set directly, without a texture, so that each kind of row is at a known place:
    // headers in rows 0 and 3, pairs in 1, 4 and 5, separators in 2 and 6.
    ResourceLines = QStringList({"Image", " Size=1,024 byte", " ", "Information", " A much longer name=v", " x", " "});
    const QFontMetrics metrics(window_->font());
    // The column is as wide as the widest name, measured with its leading blank, plus 25 pixels.
    QCOMPARE(VP_NameColumnWidth(), metrics.horizontalAdvance(QStringLiteral(" A much longer name")) + 25);
    window_->VP_ResourcesUpdateImage();
    const QImage table = window_->VexaResourcePrinter->picture();
    const int row = metrics.height() + 3;
    QVERIFY(table.height() >= 8 * row + 1);
    const QRgb window = ToQColor(clWindow).rgb(), face = ToQColor(clBtnFace).rgb();
    const QRgb headerLine = ToQColor(ShadeColor(cl3DLight, 10)).rgb();
    // Header rows: a gradient from clBtnFace, ruled above (except the first) and below.
    QCOMPARE(table.pixel(2, 0), face);
    QCOMPARE(table.pixel(2, 3 * row), headerLine);
    QCOMPARE(table.pixel(2, 3 * row + 1), face);
    QCOMPARE(table.pixel(2, 4 * row), headerLine);
    // Pair and separator rows on clWindow, ruled in clBtnFace, down to the bottom.
    QCOMPARE(table.pixel(2, row + 5), window);
    QCOMPARE(table.pixel(2, 2 * row), face);
    // The integer division rounds down to a whole number of rows, which finds the last ruled line
    // below the text.
    QCOMPARE(table.pixel(2, table.height() / row * row), face);
    // A pair's value starts in the second column.
    auto inked = [&](int x0, int x1, int r) {
      // Looks for any pixel that differs from the background inside one row. It starts one pixel
      // below the rule and stops before the next, since the rules themselves would count as ink.
      for (int y = r * row + 1; y < (r + 1) * row; ++y)
        for (int x = x0; x < x1; ++x)
          if (table.pixel(x, y) != window) return true;
      return false;
    };
    const int valueX = VP_NameColumnWidth() + 10;
    QVERIFY(inked(valueX, valueX + 20, 1));
    // The strip just left of the value has to be empty, which shows that the value starts at its
    // column and does not simply follow the name.
    QVERIFY(!inked(valueX - 8, valueX, 1));
    QVERIFY(inked(5, 15, 4));
    QVERIFY(!inked(5, 15, 5));  // " x" has no name
    QVERIFY(inked(valueX, valueX + 10, 5));
    ResourceLines = QStringList({" no equals", "Header"});
    // A line without "=" has no name, and a header is not measured, so nothing but the 25 pixels
    // of spacing remains.
    QCOMPARE(VP_NameColumnWidth(), 25);
  }

  void failedFillLeavesNothingOfThePreviousTexture() {
    vtftest::VtfSpec s;
    s.thumbnailFormat = 0;
    s.thumbnailWidth = s.thumbnailHeight = 2;
    openWritten(s);
    // The first fill must succeed so that there is something to lose; the width of 4 confirms it.
    window_->VP_GetInfo();
    QCOMPARE(general().at(4), QStringLiteral("4"));
    // With binding refused the fill cannot read anything, so each field must fall back to its
    // placeholder, the pictures must be hidden and both globals emptied. Otherwise the window
    // would show the previous texture's data under the new one.
    VTFLibProcs.vlBindImage = [](vlUInt) { return vlBool{0}; };
    window_->VP_GetInfo();
    for (const QString& text : general() + thumbnailFields()) QCOMPARE(text, QStringLiteral("< - >"));
    for (SkinImage* image : window_->VexaImgs) QVERIFY(image->isHidden());
    QVERIFY(ResourceLines.isEmpty());
    QCOMPARE(ImageFlags, 0u);
  }

  void thumbnailThatCannotBeShown_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("no pixels") << 0;
    QTest::newRow("conversion failed") << 1;
  }
  void thumbnailThatCannotBeShown() {
    QFETCH(int, fault);
    vtftest::VtfSpec s;
    s.thumbnailFormat = 0;
    s.thumbnailWidth = s.thumbnailHeight = 2;
    openWritten(s);
    // The functions are replaced only after opening, so just the fill meets the fault.
    if (fault == 0) VTFLibProcs.vlImageGetThumbnailData = [] { return static_cast<vlByte*>(nullptr); };
    if (fault == 1)
      VTFLibProcs.vlImageConvertToRGBA8888 = [](const vlByte*, vlByte*, vlUInt, vlUInt, vlInt) { return vlBool{0}; };
    window_->VP_GetInfo();
    // Size and format are still shown, because they do not depend on the pixels; only the pictures
    // are hidden.
    QCOMPARE(thumbnailFields(), QStringList({"2", "2", "RGBA8888"}));
    for (SkinImage* image : window_->VexaImgs) QVERIFY(image->isHidden());
  }

  void shownModalCentredOnTheGeneralPage() {
    vtftest::VtfSpec s;
    openWritten(s);
    // Leaves another page selected, so the check inside the timer proves that showing the window
    // goes back to the first one.
    window_->VexaPC1->setCurrentIndex(3);
    bool sawIt = false;
    // exec blocks until the window closes, so the checks have to run from a timer inside its event
    // loop. The results are kept in a variable and tested afterwards, because the window must be
    // closed even when they are wrong. No fill is called here, so the file name shows that opening
    // the window does it.
    QTimer::singleShot(100, [&] {
      sawIt = window_->isVisible() && window_->VexaPC1->currentIndex() == 0 && window_->GeneralEdits[0]->text() == "test.vtf";
      window_->close();
    });
    window_->exec();
    QVERIFY(sawIt);
    QCOMPARE(window_->size(), QSize(337, 440));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Properties"));
    QCOMPARE(window_->VexaPC1->tabText(1), QStringLiteral(" Image flags "));
  }
};

// Runs this class from the shared test program and returns 0 when all its tests passed.
int runPropertiesTest(int argc, char** argv) {
  PropertiesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "properties_test.moc"
