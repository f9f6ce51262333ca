// The engine over the program's export image; apart so that only a caller of this form needs
// the main window's ConvertImage.
#include "convert.h"

bool VC_ConvertVTF(const std::string& fileName, const std::string& outDir, const std::string& baseName,
                   uint8_t format, std::string* error) {
  return VC_ConvertVTFInto(ConvertImage, fileName, outDir, baseName, format, error);
}
