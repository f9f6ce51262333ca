// The open texture and the 3D view: the records the viewer, the browser, the information
// windows and the export share. Header only; the variables are the program's single instances.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

#include "large_buffer.h"

// The whole bytes of the texture file or package item that is being opened or is open.
// Whoever fills it leaves Position at 0; the open reads Size() bytes from Position.
struct TMemoryStream {
  platform::ByteBuffer Bytes;
  uint64_t Position = 0;

  uint64_t Size() const { return Bytes.size(); }
  void Clear() {
    Bytes.clear();
    Position = 0;
  }
  // Gives the memory back (at exit).
  void Release() {
    platform::ByteBuffer().swap(Bytes);
    Position = 0;
  }
};

struct TVTFState {
  QString FilePath;      // folder of the opened file with its trailing '/'; empty for a package item
  QString FileName;      // name without folder; for a package item, the item's name
  QString FileSizeText;  // FormatFileSize of the bytes loaded
  uint32_t Image = 0;    // the viewer's VTFLib image id, made at start-up
  int32_t Format = 0;    // source image format
  int32_t DestFormat = 2;  // decode target: 0 RGBA8888 (one- or eight-bit alpha flag), 2 RGB888
  int32_t Width = 0, Height = 0;  // top level after the open; the current mip level after a decode
  int32_t Frame = 0, FrameCount = 0;
  int32_t Face = 0, FaceCount = 0;
  int32_t Mip = 0, MipCount = 0;
  int32_t Slice = 0, Depth = 0;
  bool Loaded = false;
  int32_t Zoom = 100;     // percent, 10 to 10000
  bool Zooming = false;   // re-entry guard of a zoom step
  bool Dragging = false;  // left button held on the display
  QPoint SavedCursor;     // 2D: grab offset; 3D: the display's centre on the screen
  uint32_t Texture = 0;   // OpenGL name of the image's texture
  int32_t PanX = 0, PanY = 0;  // image's left and bottom edge, GL coordinates (y up)
  int32_t DispW = 0, DispH = 0;  // drawn size
};

struct TView3D {
  bool Mode3D = false;
  bool Lighting = true;
  float RotY = 0.0f;       // degrees
  float RotX = 0.0f;       // degrees, -90 to 90
  float Distance = -6.0f;  // camera translation along z, never above 0
  uint8_t Shape = 1;       // 1 box, 2 sphere, 3 cylinder, 4 floor, 5 face, 6 wall
  bool Ground = true;
  bool CubeMap = true;
};

inline TVTFState VTFState;
inline TView3D View3D;
inline TMemoryStream FileBuffer;
// The converted pixels of the current sub-image: Width x Height x 4 (RGBA8888) or x 3 (RGB888),
// rows from the top. Filled for one decode, clipboard copy or export and released right after.
inline std::vector<uint8_t> PixelBuffer;
// The second VTFLib image, used by the export engine only; 0 when it could not be made.
inline uint32_t ConvertImage = 0;
