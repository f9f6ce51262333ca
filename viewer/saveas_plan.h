// What Save As does for a chosen name and filter: copy the file, write the held bytes, or
// export through the image writer, and from which source. Pure; the glue carries it out.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// The save dialog's types; their order gives the filter index 1..5.
inline constexpr const char kSaveAsFilter[] =
    "Valve Texture Format (*.vtf)|*.vtf|Windows Bitmap (*.bmp)|*.bmp|Truevision Targa (*.tga)|*.tga|"
    "JPEG Files (*.jpg)|*.jpg|Microsoft DirectDraw Surface (*.dds)|*.dds";

struct SavePlan {
  enum Kind { None, Copy, WriteBuffer, Export } kind = None;
  std::string source;      // the file copied or exported (the temporary .vtf for held bytes)
  std::string outDir;      // the chosen folder, ending in '/'
  std::string base;        // the chosen name without its last extension
  std::string target;      // the .vtf written by Copy and WriteBuffer
  int formatCode = -1;     // export code: 0 BMP, 1 JPEG, 2 TGA, 3 DDS
  std::string tempVtf;     // for an export of held bytes: where they go first
};

// The export code of a filter index 2..5 (BMP, TGA, JPEG, DDS), -1 for any other.
int exportCodeForFilter(int filterIndex);

// filePath is the open texture's folder ("" for one read from a package, whose bytes the file
// buffer holds while it is loaded); tempDir is the private temporary folder, "" when there is none,
// and an export of held bytes then has no source.
SavePlan planSaveAs(int filterIndex, const std::string& chosenPath, const std::string& filePath,
                    const std::string& fileName, bool loaded, const std::string& tempDir);

}  // namespace viewer
