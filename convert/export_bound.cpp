// The engine over the program's export image.
#include "convert.h"
#include "vtf_state.h"

bool VC_ConvertVTF(const std::string& fileName, const std::string& outDir, const std::string& baseName,
                   uint8_t format, std::string* error, const ExportTargets* targets) {
  return VC_ConvertVTFInto(ConvertImage, fileName, outDir, baseName, format, error, targets);
}
