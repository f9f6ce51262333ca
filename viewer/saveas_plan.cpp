#include "saveas_plan.h"

namespace viewer {

int exportCodeForFilter(int filterIndex) {
  switch (filterIndex) {
    case 2: return 0;
    case 3: return 2;
    case 4: return 1;
    case 5: return 3;
    default: return -1;
  }
}

namespace {

std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

SavePlan planSaveAs(int filterIndex, const std::string& chosenPath, const std::string& filePath,
                    const std::string& fileName, bool loaded, const std::string& tempDir) {
  SavePlan plan;
  const size_t slash = chosenPath.rfind('/');
  plan.outDir = slash == std::string::npos ? std::string("./") : chosenPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? chosenPath : chosenPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  plan.base = dot == std::string::npos ? name : name.substr(0, dot);
  if (plan.base.empty()) return plan;

  // Bytes held from a package stay usable after the package has closed.
  const bool fromBuffer = filePath.empty() && loaded;
  if (filterIndex == 1) {
    plan.target = plan.outDir + plan.base + ".vtf";
    if (!filePath.empty()) {
      plan.kind = SavePlan::Copy;
      plan.source = withSlash(filePath) + fileName;
    } else if (fromBuffer) {
      plan.kind = SavePlan::WriteBuffer;
    }
    return plan;
  }
  plan.formatCode = exportCodeForFilter(filterIndex);
  if (plan.formatCode < 0) return plan;
  if (fromBuffer) {
    // Without a temporary folder the export fails: the output folder may hold a .vtf of that name.
    if (!tempDir.empty()) plan.tempVtf = withSlash(tempDir) + plan.base + ".vtf";
    plan.source = plan.tempVtf;
  } else if (!filePath.empty()) {
    plan.source = withSlash(filePath) + fileName;
  } else {
    return plan;
  }
  plan.kind = SavePlan::Export;
  return plan;
}

}  // namespace viewer
