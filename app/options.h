// The options record and the settings file Config.ini: what it holds, its defaults and clamps,
// read once at start and written once at exit.
#pragma once

#include <QByteArray>

#include <cstdint>

class TIniFile;

struct TOptions {
  bool AlphaChannel = true;
  bool FilterVMT = true;
  bool Icons = true;
  int32_t FrameRate = 100;  // ms per animation frame, 20 to 500
  bool ZoomPreview = true;
  bool Smooth = false;
  int32_t ControlLeft = -200;  // -200 with ControlTop -200: never placed
  int32_t ControlTop = -200;
  bool ControlVisible = false;
  bool AutoCompletion = true;
};
inline TOptions Options;

// The system's application-workspace colour, the background when none is stored.
inline constexpr int32_t kClAppWorkSpace = static_cast<int32_t>(0xFF00000Cu);

// Everything Config.ini stores, as plain values.
struct TConfigValues {
  bool Maximised = false;
  int32_t Width = 800, Height = 550;  // client size
  int32_t Top = 0, Left = 0;          // frame position
  bool BrowserVisible = true;
  int32_t BrowserWidth = 250;
  TOptions Options;
  int32_t BackgroundColor = kClAppWorkSpace;
  int32_t CompletionWidth = 340;
  QByteArray CurrentPath;  // raw bytes of the path, taken unchanged
  uint8_t Shape = 1;
  bool Ground = true, Lighting = true, CubeMap = true;
};

// Reads the keys in their order over the defaults given (geometry, Current and the rest as the
// window stands before the read). A present BackgroundColor, black included, is that colour;
// only a missing or unreadable one gives the application-workspace colour.
TConfigValues ReadConfig(const TIniFile& ini, const TConfigValues& defaults);
// Writes the keys in their order; the background key is deleted while it is the workspace colour.
void WriteConfig(TIniFile& ini, const TConfigValues& values);
