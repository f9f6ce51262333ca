// Image export: the BMP, JPEG, TGA and DDS file writers, and the export engine that turns
// every frame, face and slice of a texture's top mipmap level into image files through the
// texture library. No windows here: the batch window and the progress dialog live in
// convert_windows.h.
#pragma once

#include <cstdint>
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

// Exports the texture file FileName into OutDir (with or without a trailing '/'): one file per
// frame, face and slice of mipmap level 0, named BaseName, then "_frame_face_slice" unless the
// texture holds a single image, then the extension. 32-bit TGA and DDS when the texture's
// flags say one-bit or eight-bit alpha, 24 bits otherwise. True when every image was written;
// files written before a failure stay. Loads into `image` (the program's export image
// ConvertImage for the 4-argument form) and leaves it bound: hold a VC_RebindGuard for the
// viewer's image around the call.
bool VC_ConvertVTF(const std::string& fileName, const std::string& outDir, const std::string& baseName,
                   uint8_t format, std::string* error = nullptr);
bool VC_ConvertVTFInto(uint32_t image, const std::string& fileName, const std::string& outDir,
                       const std::string& baseName, uint8_t format, std::string* error = nullptr);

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
