// The engine over the program's export image.
#include "convert.h"

// The main window defines the export image; a program without one (a test linking the windows
// alone) exports nothing instead of failing to link.
extern uint32_t ConvertImage __attribute__((weak));

bool VC_ConvertVTF(const std::string& fileName, const std::string& outDir, const std::string& baseName,
                   uint8_t format, std::string* error) {
  const uint32_t image = &ConvertImage ? ConvertImage : 0;
  return VC_ConvertVTFInto(image, fileName, outDir, baseName, format, error);
}
