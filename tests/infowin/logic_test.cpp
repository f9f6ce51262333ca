// The information windows' rules without a widget: counters, stepping, the auto-repeat's
// timing, placement, and the resource report with its key-value quirks and guards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panel_logic.h"
#include "properties_info.h"

using namespace infowin;

namespace {

// The fields are ordered as index and count pairs, so the tables below can list them positionally:
// {0, 1, 5, 6} is frame 0 of 1 and face 5 of 6. What a case leaves out keeps its default, a single
// image with one of everything.
struct Record {
  int32_t Frame = 0, FrameCount = 1, Face = 0, FaceCount = 1, Slice = 0, Depth = 1, Mip = 0, MipCount = 1;
};

using Lines = std::vector<std::string>;

// Runs one resource through appendResourceBlock into an empty list with the default format. The
// optional size replaces the real length of the bytes, so a case can claim more or fewer bytes
// than it holds. A claim larger than the bytes is only sound for a block that prints its size
// without reading the data.
Lines block(uint32_t type, const std::string& bytes, std::optional<uint32_t> size = std::nullopt) {
  Lines lines;
  appendResourceBlock(lines, type, bytes.data(), size ? *size : static_cast<uint32_t>(bytes.size()), ReportFormat{});
  return lines;
}

}  // namespace

// ---- Control panel

TEST(Counters, textFromIndexAndCount) {
  // Without a texture the index and count are ignored, so stale values such as 3 and 8 still read
  // "0/0".
  EXPECT_EQ(counterText(false, 3, 8), "0/0");
  EXPECT_EQ(counterText(true, 0, 1), "1/1");
  EXPECT_EQ(counterText(true, 6, 7), "7/7");
  // The index is always shown plus one and the count as it stands, so an empty count gives "1/0"
  // rather than a special text.
  EXPECT_EQ(counterText(true, 0, 0), "1/0");
}

// Odd tags step back and even tags step forward, in pairs: 1 and 2 for the frame, 3 and 4 for the
// face, 5 and 6 for the slice, 7 and 8 for the mipmap level. The result says whether the tag named
// a row with something in it, not whether the index moved. That is why a step at a bound returns
// true, while a count of zero or a tag outside 1 to 8 returns false.
TEST(Counters, stepMovesTheTagsRowWithinItsCount) {
  struct Case {
    int tag;
    Record before;
    Record after;
    bool stepped;
  };
  const Case cases[] = {
      {2, {0, 3}, {1, 3}, true},                           // frame forward
      {2, {2, 3}, {2, 3}, true},                           // at the last frame: stays, still a step
      {1, {0, 3}, {0, 3}, true},                           // at the first: no wrap
      {4, {0, 1, 5, 6}, {0, 1, 5, 6}, true},               // last face
      {3, {0, 1, 5, 6}, {0, 1, 4, 6}, true},               // face back
      {6, {0, 1, 0, 1, 0, 4}, {0, 1, 0, 1, 1, 4}, true},   // slice counted by the level's depth
      {8, {0, 1, 0, 1, 0, 1, 0, 3}, {0, 1, 0, 1, 0, 1, 1, 3}, true},
      {7, {0, 1, 0, 1, 0, 1, 0, 3}, {0, 1, 0, 1, 0, 1, 0, 3}, true},
      {2, {0, 0}, {0, 0}, false},                          // no frames: never index -1
      {1, {0, 0}, {0, 0}, false},
      {5, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, false},  // depth 0
      {0, {0, 3}, {0, 3}, false},
      {9, {0, 3}, {0, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tag " + std::to_string(c.tag));
    Record r = c.before;
    // stepRow changes the record in place, so it has to run before the four indices are compared.
    // All four are checked in each case, which also catches a tag that moves a neighbouring row.
    EXPECT_EQ(stepRow(r, c.tag), c.stepped);
    EXPECT_EQ(r.Frame, c.after.Frame);
    EXPECT_EQ(r.Face, c.after.Face);
    EXPECT_EQ(r.Slice, c.after.Slice);
    EXPECT_EQ(r.Mip, c.after.Mip);
  }
}

// tick returns the tag to step now, or 0 for nothing. With the panel's 80 ms timer the fifth tick
// after a press falls at 5 * 80 = 400 ms, and from there each tick returns the tag until stop is
// called.
TEST(AutoRepeat, firstFourTicksOnlyCountThenEveryTickSteps) {
  AutoRepeat repeat;
  EXPECT_EQ(repeat.tick(), 0) << "idle";
  repeat.press(2);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(repeat.tick(), 0) << "tick " << i;
  EXPECT_EQ(repeat.tick(), 2);  // 400 ms after the press
  EXPECT_EQ(repeat.tick(), 2);
  repeat.stop();
  EXPECT_EQ(repeat.tick(), 0);
  // The count of waiting ticks must not survive stop. If it did, the second press would repeat at
  // once instead of returning 0 four more times.
  repeat.press(7);  // a new press counts from the start
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(repeat.tick(), 0);
  EXPECT_EQ(repeat.tick(), 7);
}

// A panel at -200, -200 counts as unplaced and is centred on the main window with integer halves.
// In the first case left is 101 + 801 / 2 - 196 / 2 = 101 + 400 - 98 = 403, and top is 50 + 300 -
// 179 = 171. Rounding the halves differently could move the panel by a pixel.
TEST(Placement, centresTruncatingAndKeepsInsideTheScreen) {
  struct Case {
    const char* what;
    Rect panel, main, screen;
    int32_t left, top;
  };
  // The largest left that fits is the screen's left plus its width minus the panel's: 1920 - 196 =
  // 1724 on the first screen, 1920 + 1920 - 196 = 3644 on the second. When the screen is smaller
  // than the panel that limit turns negative, 100 - 196 = -96, and it wins over the screen's own
  // left edge.
  const Case cases[] = {
      {"unplaced: centred, halves truncated", {-200, -200, 196, 359}, {101, 50, 801, 601}, {0, 0, 1920, 1080}, 403, 171},
      {"unplaced off the left of the screen", {-200, -200, 196, 359}, {-500, 10, 200, 200}, {0, 0, 1920, 1080}, 0, 0},
      {"stored inside: kept", {300, 200, 196, 359}, {}, {0, 0, 1920, 1080}, 300, 200},
      {"partly off right and bottom", {1800, 1000, 196, 359}, {}, {0, 0, 1920, 1080}, 1724, 721},
      {"off the top left", {-50, -70, 196, 359}, {}, {0, 0, 1920, 1080}, 0, 0},
      {"second screen: its own bounds", {3700, 100, 196, 359}, {}, {1920, 0, 1920, 1080}, 3644, 100},
      {"screen smaller than the panel: upper bound first", {5, 5, 196, 359}, {}, {0, 0, 100, 300}, -96, -59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Centring comes first so that its result is limited too. A main window hanging off the left
    // gives -500 + 100 - 98 = -498, which keepInside then brings to 0.
    const Rect placed = keepInside(centreIfUnplaced(c.panel, c.main), c.screen);
    EXPECT_EQ(placed.left, c.left);
    EXPECT_EQ(placed.top, c.top);
  }
}

// The result is an index into the list, and the last argument is the index used when no screen
// overlaps the panel. At left 1850 the panel reaches 2046, so 70 columns lie on the first screen
// and 126 on the second. At 1800 it is 120 against 76, and the first screen wins although the
// primary is the second.
TEST(Placement, screenHoldingMostOfThePanelElsePrimary) {
  const std::vector<Rect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_EQ(screenFor({2000, 100, 196, 359}, screens, 0), 1);
  EXPECT_EQ(screenFor({1850, 100, 196, 359}, screens, 0), 1) << "more of it on the second";
  EXPECT_EQ(screenFor({1800, 100, 196, 359}, screens, 1), 0);
  EXPECT_EQ(screenFor({5000, 5000, 196, 359}, screens, 1), 1) << "on none: the primary";
}

// ---- Resource report

TEST(Report, fixedBlocks) {
  // The checksum is stored with its lowest byte first, so the bytes 78 56 34 12 read as
  // 0x12345678. The explicit length matters in the next cases, where a zero byte would otherwise
  // end the string early.
  const std::string crc = std::string("\x78\x56\x34\x12", 4);
  EXPECT_EQ(block(kResourceCRC, crc), (Lines{"Cyclic Redundancy Check", " Checksum=0x12345678", " "}));
  // The number is padded to eight upper-case digits, so a small checksum keeps its leading zeros.
  EXPECT_EQ(block(kResourceCRC, std::string("\x0a\0\0\0", 4)), (Lines{"Cyclic Redundancy Check", " Checksum=0x0000000A", " "}));
  // The first byte is U and the second V, both unsigned: 0xff must read 255 and not -1. The two
  // bytes after them do not appear in the report.
  EXPECT_EQ(block(kResourceLOD, std::string("\x05\xff\0\0", 4)), (Lines{"LOD Settings", " Clamp U=5", " Clamp V=255", " "}));
  EXPECT_EQ(block(kResourceThumbnail, std::string(128, 'x')), (Lines{"Thumbnail Image", " Size=128 byte", " "}));
  // The data is empty and only the size is claimed, so this block has to be built from the size
  // alone. It also shows that the default format groups digits with a comma.
  EXPECT_EQ(block(kResourceImage, "", 1398128u), (Lines{"Image", " Size=1,398,128 byte", " "}));
  EXPECT_EQ(block(0x0054534Fu, "abcd"), (Lines{"Unknown", " Size=4 byte", " "}));
  // Types are whole values: the CRC letters without their flag byte are another resource.
  EXPECT_EQ(block(0x00435243u, crc).front(), "Unknown");
}

// All calls append to one list, so the expected lines show exactly what each call adds. A checksum
// or LOD block writes its title before it looks at the data and then stops without a size line or
// separator. Key-value data that is null adds nothing at all, and an image block needs no data and
// comes out complete.
TEST(Report, missingOrShortDataEndsTheBlock) {
  Lines lines;
  appendResourceBlock(lines, kResourceCRC, nullptr, 4, ReportFormat{});
  appendResourceBlock(lines, kResourceCRC, "\1\2\3", 3, ReportFormat{});
  appendResourceBlock(lines, kResourceLOD, "\1", 1, ReportFormat{});
  appendResourceBlock(lines, kResourceKeyValues, nullptr, 10, ReportFormat{});
  appendResourceBlock(lines, kResourceImage, nullptr, 0, ReportFormat{});
  EXPECT_EQ(lines, (Lines{"Cyclic Redundancy Check", "Cyclic Redundancy Check", "LOD Settings", "Image",
                          " Size=0 byte", " "}));
}

// The first line becomes the header, the second must be a brace, and the lines after it are pairs
// until a closing brace or the last line, which is not taken as a pair. Quotes are dropped, and a
// blank between name and value becomes "=". The size line and separator are left out when the text
// ends at its header or at the opening brace.
TEST(Report, keyValueText) {
  // Stands for the size line of the case's text.
  static const std::string kSize = "SIZE";
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"pairs between the braces", "\"Info\"\n{\n\"a\" \"b\"\n  \"key\" \"some value\"  \n}\n",
       {"Info", " a=b", " key=some value", kSize, " "}},
      {"CR LF and CR line breaks", "\"Info\"\r\n{\r\"a\" \"b\"\r\n}", {"Info", " a=b", kSize, " "}},
      {"a tab between name and value: no \"=\"", "Info\n{\n\"a\"\t\"b\"\n}", {"Info", " a\tb", kSize, " "}},
      {"no closing brace: the last line is no pair", "Info\n{\n\"a\" \"b\"\n\"c\" \"d\"",
       {"Info", " a=b", kSize, " "}},
      {"a closing brace stops the pairs", "Info\n{\n\"a\" \"b\"\n}\n\"c\" \"d\"\nend",
       {"Info", " a=b", kSize, " "}},
      {"header only", "  \"Info\"  ", {"Info"}},
      {"header only, trailing line break", "\"Info\"\n", {"Info"}},
      {"a brace as the last line", "Info\n{\n", {"Info"}},
      {"second line is no brace", "Info\nsomething\n", {"Info", kSize, " "}},
      {"empty text", "", {}},
      {"control characters are trimmed", "\t\x01Info\x1f\n {\t\n\x02\"a\" \"b\"\x03\n}", {"Info", " a=b", kSize, " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is const and its size lines are placeholders, so each case works on a copy in
    // which they are replaced by the byte length of its own text. The plain number is enough
    // because these texts stay under 1000 bytes, where no digits are grouped.
    Lines expected = c.lines;
    for (std::string& line : expected)
      if (line == kSize) line = " Size=" + std::to_string(c.text.size()) + " byte";
    EXPECT_EQ(block(kResourceKeyValues, c.text), expected);
  }
}

TEST(Report, keyValueTextStopsAtItsZeroAndItsSize) {
  // The length is given because the text contains a zero byte at offset 16, just after the closing
  // brace. Reading stops there, yet the size line reports the 25 bytes handed over, not the 16
  // that were read.
  const std::string withZero = std::string("Info\n{\n\"a\" \"b\"\n}\0\n\"c\" \"d\"\n}", 25);
  EXPECT_EQ(block(kResourceKeyValues, withZero), (Lines{"Info", " a=b", " Size=25 byte", " "}));
  // No terminating zero within the size: nothing past it is read.
  const std::string unterminated = "Info\n{\n\"a\" \"b\"\n}GARBAGE";
  // Sixteen bytes end exactly with the closing brace. One byte more and the last line would begin
  // to take in the text that follows it.
  EXPECT_EQ(block(kResourceKeyValues, unterminated, 16), (Lines{"Info", " a=b", " Size=16 byte", " "}));
}

TEST(Report, keyValueTextIsDecoded) {
  ReportFormat format;
  // Turns the single byte 0xE9 into its two-byte UTF-8 form and passes other bytes through, which
  // is enough to see that both the header and the pairs go through the decoder.
  format.decodeText = [](std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += c == '\xe9' ? std::string("\xc3\xa9") : std::string(1, c);
    return out;
  };
  Lines lines;
  const std::string text = "Caf\xe9\n{\n\"n\" \"\xe9t\xe9\"\n}";
  appendResourceBlock(lines, kResourceKeyValues, text.data(), static_cast<uint32_t>(text.size()), format);
  // The size counts the bytes as stored, before decoding: 18 here, while the decoded text has 21
  // because three letters grow by one byte each.
  EXPECT_EQ(lines, (Lines{"Caf\xc3\xa9", " n=\xc3\xa9t\xc3\xa9", " Size=18 byte", " "}));
}

// Groups of three are counted from the right, so 999 gets no separator and 1000 gets one. The
// separator is a string rather than a character because some locales use one that takes several
// bytes in UTF-8, as the last case does.
TEST(Report, groupedNumbers) {
  const struct {
    uint64_t value;
    const char* sep;
    const char* text;
  } cases[] = {{0, ",", "0"},           {999, ",", "999"},           {1000, ",", "1,000"},
               {123456, ".", "123.456"}, {4294967295u, ",", "4,294,967,295"}, {1234567, "\u202f", "1\u202f234\u202f567"}};
  for (const auto& c : cases) EXPECT_EQ(groupedNumber(c.value, c.sep), c.text) << c.value;
}

// The leading blank decides the kind: an empty line or a lone blank separates, a blank followed by
// text is a pair, and anything else is a header. The line "Resources: 0" is therefore a header
// although it looks like a name and a value.
TEST(Report, lineKindsAndPairs) {
  EXPECT_EQ(lineKind(" "), LineKind::Separator);
  EXPECT_EQ(lineKind(""), LineKind::Separator);
  EXPECT_EQ(lineKind(" a=b"), LineKind::Pair);
  EXPECT_EQ(lineKind("Image"), LineKind::Header);
  EXPECT_EQ(lineKind("Resources: 0"), LineKind::Header);
  // The split is at the first "=", so a value may contain more of them. The name keeps its leading
  // blank, but a line without "=" gets an empty name and a value with that blank removed.
  const struct {
    const char* line;
    const char* name;
    const char* value;
  } pairs[] = {{" Size=1,024 byte", " Size", "1,024 byte"}, {" a=b=c", " a", "b=c"}, {" a\tb", "", "a\tb"}, {" =x", " ", "x"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.line);
    const NameValue nv = splitPair(p.line);
    EXPECT_EQ(nv.name, p.name);
    EXPECT_EQ(nv.value, p.value);
  }
}

// The last line gets a line end as well, and a separator is copied as a blank followed by a line
// end. Copying needs at least two lines, which rules out both an empty report and the single line
// "Resources: 0".
TEST(Report, copiedTextEndsEveryLineWithTheLineEnd) {
  EXPECT_STREQ(kReportLineEnd, "\n");
  EXPECT_EQ(reportText({"Image", " Size=4 byte", " "}), "Image\n Size=4 byte\n \n");
  EXPECT_EQ(reportText({}), "");
  EXPECT_FALSE(canCopyReport(0));
  EXPECT_FALSE(canCopyReport(1));
  EXPECT_TRUE(canCopyReport(2));
}

// ---- Readers over a library table

namespace {

// A library table whose answers the test sets.
struct FakeLibrary {
  // The state is static because a lambda that converts to a plain function pointer cannot capture
  // an object. It therefore outlives each FakeLibrary and carries over between tests, so a test
  // has to set whatever its reader will ask for. The function members carry the names the readers
  // call.
  static inline bool supports = true;
  static inline std::vector<std::pair<uint32_t, std::string>> resources;
  static inline bool hasThumbnail = true;
  static inline uint32_t thumbWidth = 2, thumbHeight = 1;
  static inline const uint8_t* thumbData = nullptr;
  static inline uint8_t convertResult = 1;
  static inline int converts = 0;

  uint8_t (*vlImageGetSupportsResources)() = [] { return uint8_t(supports); };
  uint32_t (*vlImageGetResourceCount)() = [] { return uint32_t(resources.size()); };
  uint32_t (*vlImageGetResourceType)(uint32_t) = [](uint32_t i) { return i < resources.size() ? resources[i].first : 0u; };
  // The lookup is by type, not by index, and the first match wins. The returned pointer leads into
  // the stored string, so it holds only until the resource list is changed.
  void* (*vlImageGetResourceData)(uint32_t, uint32_t*) = [](uint32_t type, uint32_t* size) -> void* {
    for (auto& r : resources)
      if (r.first == type) {
        *size = uint32_t(r.second.size());
        return r.second.data();
      }
    *size = 0;
    return nullptr;
  };
  uint8_t (*vlImageGetHasThumbnail)() = [] { return uint8_t(hasThumbnail); };
  uint32_t (*vlImageGetThumbnailWidth)() = [] { return thumbWidth; };
  uint32_t (*vlImageGetThumbnailHeight)() = [] { return thumbHeight; };
  int32_t (*vlImageGetThumbnailFormat)() = [] { return int32_t{13}; };
  // The cast only fits the table's signature; nothing in this table writes through the source
  // pointer.
  uint8_t* (*vlImageGetThumbnailData)() = [] { return const_cast<uint8_t*>(thumbData); };
  uint8_t (*vlImageConvertToRGBA8888)(const uint8_t*, uint8_t*, uint32_t, uint32_t, int32_t) =
      [](const uint8_t*, uint8_t* dest, uint32_t w, uint32_t h, int32_t) {
        // Counts the call and fills width * height * 4 bytes, so the destination must already have
        // that size. The fill happens even when the result reports failure, which makes a reader
        // that keeps the buffer after a failure visible.
        ++converts;
        std::memset(dest, 0x7f, size_t{w} * h * 4);
        return convertResult;
      };
};

}  // namespace

// Two kinds of nothing are kept apart: a texture that cannot hold resources reports "Resources:
// 0", while one that can but has none gives an empty list. With resources present the blocks
// follow the library's index order.
TEST(Readers, resourceReportFromTheLibrary) {
  FakeLibrary vl;
  FakeLibrary::supports = false;
  EXPECT_EQ(readResourceReport(vl, {}), (Lines{"Resources: 0"}));
  FakeLibrary::supports = true;
  FakeLibrary::resources.clear();
  EXPECT_EQ(readResourceReport(vl, {}), Lines{});
  FakeLibrary::resources = {{kResourceThumbnail, std::string(8, 'x')}, {kResourceImage, std::string(1234, 'x')},
                            {kResourceCRC, std::string("\xef\xbe\xad\xde", 4)}};
  // The separator "." must reach the image block, giving 1.234, and a null decoder is accepted
  // where there is no text to decode.
  EXPECT_EQ(readResourceReport(vl, {".", nullptr}),
            (Lines{"Thumbnail Image", " Size=8 byte", " ", "Image", " Size=1.234 byte", " ", "Cyclic Redundancy Check",
                   " Checksum=0xDEADBEEF", " "}));
}

// A thumbnail counts as present as soon as the library says so, even when its pixels cannot be
// used. Null data, a zero side or a side of 4097 must be turned away before conversion, so the
// call count stays 0. A failed conversion is one call that leaves no pixels, and the good case
// gives 2 * 1 * 4 = 8 bytes.
TEST(Readers, thumbnailIsCheckedBeforeItIsConverted) {
  FakeLibrary vl;
  const uint8_t block[8] = {};
  struct Case {
    const char* what;
    bool has;
    uint32_t w, h;
    const uint8_t* data;
    uint8_t result;
    bool present;
    size_t bytes;
    int converts;
  };
  const Case cases[] = {
      {"none", false, 0, 0, block, 1, false, 0, 0},
      {"converted", true, 2, 1, block, 1, true, 8, 1},
      {"no data", true, 16, 16, nullptr, 1, true, 0, 0},
      {"zero width", true, 0, 16, block, 1, true, 0, 0},
      {"too large", true, 4097, 1, block, 1, true, 0, 0},
      {"conversion failed", true, 2, 1, block, 0, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLibrary::hasThumbnail = c.has;
    FakeLibrary::thumbWidth = c.w;
    FakeLibrary::thumbHeight = c.h;
    FakeLibrary::thumbData = c.data;
    FakeLibrary::convertResult = c.result;
    // The counter is shared by all cases, so it is cleared just before the read it is meant to
    // measure.
    FakeLibrary::converts = 0;
    const ThumbnailInfo t = readThumbnail(vl);
    EXPECT_EQ(t.present, c.present);
    EXPECT_EQ(t.rgba.size(), c.bytes);
    EXPECT_EQ(FakeLibrary::converts, c.converts);
  }
}

// A start frame stored in a file with a single frame is shown as 0; the stored 5 appears once
// there is more than one frame.
TEST(Readers, startFrameShownOnlyForAnimatedTextures) {
  HeaderInfo h;
  h.startFrame = 5;
  h.frames = 1;
  EXPECT_EQ(shownStartFrame(h), 0u);
  h.frames = 8;
  EXPECT_EQ(shownStartFrame(h), 5u);
}
