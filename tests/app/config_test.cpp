/*
 * Checks how ReadConfig turns INI text into a TConfigValues and how WriteConfig turns one back
 * into text. The helper read() parses bytes held in memory over a fixed set of defaults, so the
 * tests touch no file on disk. Reading clamps numbers and falls back to defaults, while writing
 * stores the values as they are held. The last test joins both directions.
 */
#include <gtest/gtest.h>

#include "ini_file.h"
#include "options.h"

namespace {

// Sets just the window geometry and the folder. The other expected defaults, such as a browser
// width of 250, come from TConfigValues itself, as the write test shows by writing this object
// without reading first.
TConfigValues defaults() {
  TConfigValues d;
  d.Width = 800;
  d.Height = 550;
  d.Top = 125;
  d.Left = 240;
  d.CurrentPath = "/opt/morvane/";
  return d;
}

TConfigValues read(const char* text) { return ReadConfig(TIniFile::FromBytes(text), defaults()); }

TEST(ConfigRead, MissingFileGivesTheDefaults) {
  const TConfigValues v = read("");
  EXPECT_FALSE(v.Maximised);
  EXPECT_EQ(v.Width, 800);
  EXPECT_EQ(v.Height, 550);
  EXPECT_EQ(v.Top, 125);
  EXPECT_EQ(v.Left, 240);
  EXPECT_TRUE(v.BrowserVisible);
  EXPECT_EQ(v.BrowserWidth, 250);
  EXPECT_EQ(v.Options.FrameRate, 100);
  EXPECT_TRUE(v.Options.AlphaChannel);
  EXPECT_FALSE(v.Options.Smooth);
  EXPECT_EQ(v.BackgroundColor, kClAppWorkSpace);
  EXPECT_EQ(v.CompletionWidth, 340);
  EXPECT_EQ(v.Options.ControlLeft, -200);
  EXPECT_EQ(v.Options.ControlTop, -200);
  EXPECT_FALSE(v.Options.ControlVisible);
  EXPECT_EQ(v.CurrentPath, QByteArray("/opt/morvane/"));
  EXPECT_EQ(v.Shape, 1);
  EXPECT_TRUE(v.Ground && v.Lighting && v.CubeMap);
  EXPECT_TRUE(v.Options.AutoCompletion);
}

TEST(ConfigRead, ClampsAndEncodings) {
  struct Case {
    const char* ini;
    // A pointer to member lets one table check different integer fields through the same loop.
    int32_t TConfigValues::*field;
    int32_t expected;
  };
  // Both 0x and $ introduce hexadecimal, so 0x200 and $200 give 512, while a bare 0x is no number
  // and falls back to 800. Blanks and quotes around a value are dropped, and section and key names
  // match in either case. With State=1 the stored width is ignored and the default 800 stays;
  // State=2 does not have that effect.
  const Case ints[] = {
      {"[FORM]\nWidth=0x200", &TConfigValues::Width, 512},
      {"[FORM]\nWidth=$200", &TConfigValues::Width, 512},
      {"[FORM]\nWidth=0x", &TConfigValues::Width, 800},
      {"[FORM]\nWidth= 300 ", &TConfigValues::Width, 300},
      {"[FORM]\nWidth=\"300\"", &TConfigValues::Width, 300},
      {"[form]\nwidth=640", &TConfigValues::Width, 640},
      {"[FORM]\nState=1\nWidth=640", &TConfigValues::Width, 800},
      {"[FORM]\nState=2\nWidth=640", &TConfigValues::Width, 640},
      {"[FORM]\nBackgroundColor=0", &TConfigValues::BackgroundColor, 0},
      {"[FORM]\nBackgroundColor=255", &TConfigValues::BackgroundColor, 255},
      {"[FORM]\nBackgroundColor=abc", &TConfigValues::BackgroundColor, kClAppWorkSpace},
      {"[FILEBROWSER]\nWidth=100", &TConfigValues::BrowserWidth, 100},
  };
  for (const auto& c : ints) EXPECT_EQ(read(c.ini).*c.field, c.expected) << c.ini;

  const struct {
    const char* ini;
    int32_t frameRate;
  } rates[] = {{"[VIEW]\nFrameRate=5", 20}, {"[VIEW]\nFrameRate=9999", 500}, {"[VIEW]\nFrameRate=abc", 100},
               {"[VIEW]\nFrameRate=", 100}, {"[VIEW]\nFrameRate=250", 250}};
  // Numbers are held within 20 to 500, so 5 becomes 20 and 9999 becomes 500. Text or an empty
  // value is not clamped but gives the default 100.
  for (const auto& c : rates) EXPECT_EQ(read(c.ini).Options.FrameRate, c.frameRate) << c.ini;

  const struct {
    const char* ini;
    int shape;
  } shapes[] = {{"[3DVIEW]\nObject=0", 1}, {"[3DVIEW]\nObject=9", 6}, {"[3DVIEW]\nObject=4", 4}, {"[3DVIEW]\nObject=-3", 1}};
  // Shapes run from 1 to 6: 0 and -3 rise to 1, 9 drops to 6 and 4 stays.
  for (const auto& c : shapes) EXPECT_EQ(read(c.ini).Shape, c.shape) << c.ini;

  EXPECT_TRUE(read("[FORM]\nState=1").Maximised);
  EXPECT_FALSE(read("[FORM]\nState=2").Maximised);
  EXPECT_TRUE(read("[FILEBROWSER]\nVisible=yes").BrowserVisible);
  EXPECT_TRUE(read("[FILEBROWSER]\nVisible=2").BrowserVisible);
  EXPECT_FALSE(read("[FILEBROWSER]\nVisible=0").BrowserVisible);
  // An empty path that is present replaces the default, unlike the empty FrameRate above, which
  // falls back to it.
  EXPECT_EQ(read("[PATHS]\nCurrent=").CurrentPath, QByteArray());
  // The bytes of the UTF-8 path must come through unchanged.
  EXPECT_EQ(read("[PATHS]\nCurrent=/data/\xc3\xa9t\xc3\xa9/").CurrentPath, QByteArray("/data/\xc3\xa9t\xc3\xa9/"));
}

TEST(ConfigWrite, KeyOrderAndBackground) {
  TConfigValues v = defaults();
  v.Options.FrameRate = 7;  // as held: no clamp on writing
  TIniFile ini = TIniFile::FromBytes(QByteArray());
  WriteConfig(ini, v);
  // The comparison is byte for byte, so it fixes the order of sections and keys, the CRLF line
  // ends and the absence of blank lines. BackgroundColor is missing because the value is still the
  // default kClAppWorkSpace.
  EXPECT_EQ(ini.ToBytes(),
            QByteArray("[FORM]\r\nWidth=800\r\nHeight=550\r\nTop=125\r\nLeft=240\r\nState=0\r\n"
                       "[FILEBROWSER]\r\nVisible=1\r\nWidth=250\r\nFilterVMT=1\r\nIcons=1\r\nZoomPreview=1\r\n"
                       "[VIEW]\r\nFrameRate=7\r\nSmooth=0\r\nAlphaChannel=1\r\n"
                       "[COMPLETION]\r\nWidth=340\r\n"
                       "[CONTROL]\r\nLeft=-200\r\nTop=-200\r\nVisible=0\r\n"
                       "[3DVIEW]\r\nObject=1\r\nGround=1\r\nLighting=1\r\nCubeMap=1\r\n"
                       "[EDITOR]\r\nAutoCompletion=1\r\n"
                       "[PATHS]\r\nCurrent=/opt/morvane/\r\n"));
}

TEST(ConfigWrite, RoundTripsEveryValueBlackIncluded) {
  TConfigValues v = defaults();
  v.Maximised = true;
  v.BrowserVisible = false;
  v.BrowserWidth = 333;
  v.Options.Smooth = true;
  v.Options.FrameRate = 40;
  v.Options.ControlLeft = 10;
  v.Options.ControlTop = 20;
  v.Options.ControlVisible = true;
  v.Options.AutoCompletion = false;
  v.BackgroundColor = 0;
  v.Shape = 5;
  v.Ground = false;
  // The old colour must be replaced by 0, which is black and a real value, not a sign for no
  // colour.
  TIniFile ini = TIniFile::FromBytes("[FORM]\r\nBackgroundColor=255\r\n");
  WriteConfig(ini, v);
  // Going through the bytes makes the values pass the text form and the parser instead of being
  // read from the same object.
  const TConfigValues back = ReadConfig(TIniFile::FromBytes(ini.ToBytes()), defaults());
  EXPECT_TRUE(back.Maximised);
  EXPECT_FALSE(back.BrowserVisible);
  EXPECT_EQ(back.BrowserWidth, 333);
  EXPECT_TRUE(back.Options.Smooth);
  EXPECT_EQ(back.Options.FrameRate, 40);
  EXPECT_EQ(back.Options.ControlLeft, 10);
  EXPECT_EQ(back.Options.ControlTop, 20);
  EXPECT_TRUE(back.Options.ControlVisible);
  EXPECT_FALSE(back.Options.AutoCompletion);
  EXPECT_EQ(back.BackgroundColor, 0);
  EXPECT_EQ(back.Shape, 5);
  EXPECT_FALSE(back.Ground);

  // The first write left BackgroundColor=0 in ini. Writing the default colour has to remove that
  // key, or the next start would read black again.
  v.BackgroundColor = kClAppWorkSpace;
  WriteConfig(ini, v);
  EXPECT_FALSE(ini.ValueExists("FORM", "BackgroundColor"));
}

}  // namespace
