// Image export: the BMP, JPEG, TGA and DDS file writers, and the export engine that turns
// every frame, face and slice of a texture's top mipmap level into image files through the
// texture library. No windows here: the batch window and the progress dialog live in
// convert_windows.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Output format codes, shared with the batch window and the texture Save As.
enum : uint8_t { OutputBMP = 0, OutputJPEG = 1, OutputTGA = 2, OutputDDS = 3 };

// ".bmp", ".jpg", ".tga" or ".dds"; "" for an unknown code.
const char* VC_OutputExtension(uint8_t format);

// Writes Width x Height pixels of Bpp bytes (3 or 4), top row first and rows unpadded, to
// Name + the format's extension: R,G,B(,A) for BMP and JPEG (which drop alpha), B,G,R(,A) for
// TGA and DDS. The file is replaced atomically: on failure nothing is left behind and an older
// file of that name is untouched. On failure, *error (when given) says why.
bool VC_SaveImage(const std::string& name, uint8_t format, int32_t width, int32_t height, int32_t bpp,
                  const uint8_t* data, std::string* error = nullptr);

// Turns a pixel buffer upside down in place; an odd height keeps its middle row.
void VC_FlipRows(uint8_t* data, int32_t width, int32_t height, int32_t bitsPerPixel);

// Creates every missing level of a folder path, shortest prefix first. False for "" or "/",
// and when a level can't be made (a prefix that is a file, no permission); the levels made
// before stay.
bool VC_ForceFolders(const std::string& path);

// The image files of one export in writing order (frames, then faces, then slices), each named
// OutDir/BaseName + "_frame_face_slice" unless there is a single image, + the extension. Named
// on demand: a texture may hold very many images.
class ExportFiles {
 public:
  ExportFiles(std::string outDir, std::string baseName, uint8_t format, uint32_t frames, uint32_t faces,
              uint32_t slices);
  uint64_t size() const { return uint64_t(frames_) * faces_ * slices_; }
  std::string operator[](uint64_t index) const;  // with the extension
  std::string stem(uint64_t index) const;         // without it

 private:
  std::string outDir_, baseName_;
  uint8_t format_;
  uint32_t frames_, faces_, slices_;
};

// What a caller learns of one export, each hook optional: `claim` gets the export's files
// before the first is written, and a refusal stops the export with its reason before anything
// is written; `prepare` runs before each file is written (false stops the export), `written`
// after it was.
struct ExportTargets {
  std::function<bool(const ExportFiles& files, std::string& error)> claim;
  std::function<bool(const std::string& file, std::string& error)> prepare;
  std::function<void(const std::string& file)> written;
};

// Exports the texture file FileName into OutDir (with or without a trailing '/'): one file per
// frame, face and slice of mipmap level 0, named BaseName, then "_frame_face_slice" unless the
// texture holds a single image, then the extension. 32-bit TGA and DDS when the texture's
// flags say one-bit or eight-bit alpha, 24 bits otherwise. True when every image was written;
// files written before a failure stay. Loads into `image` (the program's export image
// ConvertImage for the 4-argument form) and leaves it bound: hold a VC_RebindGuard for the
// viewer's image around the call. The reasons of a failure leave out FileName itself.
bool VC_ConvertVTF(const std::string& fileName, const std::string& outDir, const std::string& baseName,
                   uint8_t format, std::string* error = nullptr, const ExportTargets* targets = nullptr);
bool VC_ConvertVTFInto(uint32_t image, const std::string& fileName, const std::string& outDir,
                       const std::string& baseName, uint8_t format, std::string* error = nullptr,
                       const ExportTargets* targets = nullptr);

// Binds `image` again when it goes out of scope (nothing for 0 or an unloaded library).
class VC_RebindGuard {
 public:
  explicit VC_RebindGuard(uint32_t image) : image_(image) {}
  ~VC_RebindGuard();
  VC_RebindGuard(const VC_RebindGuard&) = delete;
  VC_RebindGuard& operator=(const VC_RebindGuard&) = delete;

 private:
  uint32_t image_;
};
