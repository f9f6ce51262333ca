#include "texture_doc.h"

#include <sys/stat.h>

#include "texture_file.h"

namespace viewer {

namespace {

bool isRegular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ReadStatus readRegularFile(const std::string& path, Bytes& out) {
  if (!isRegular(path)) return ReadStatus::Missing;
  switch (VTF_ReadFile(path, out, VTFLibProcs.vlImageComputeImageSize)) {
    case TextureRead::Ok: return ReadStatus::Ok;
    case TextureRead::NotAFile: return ReadStatus::Missing;
    case TextureRead::Error: break;
  }
  return ReadStatus::Error;
}

bool isVtfFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".vtf" && isRegular(path);
}

}  // namespace viewer
