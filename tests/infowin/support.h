// Shared by the window tests: the real texture library loaded from the build's data folder,
// and textures opened into the shared record as the viewer opens them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

#include "texlib.h"
#include "texture_doc.h"
#include "utils.h"
#include "vtf_state.h"
#include "vtf_writer.h"

namespace infowintest {

inline uint32_t LibraryImage = 0;

// Loads the library once; false when it cannot be had.
inline bool loadLibrary() {
  if (VTFLib_Loaded()) return true;
  if (!VTFLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libvtflib.so")) return false;
  return VTFLibProcs.vlCreateImage(&LibraryImage) == 1;
}

inline QByteArray toBytes(const vtftest::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Opens the bytes into VTFState as the viewer does; false when the library refuses them.
inline bool openTexture(const QByteArray& bytes, const QString& name = QStringLiteral("test.vtf"),
                        const QString& folder = QStringLiteral("/tmp/")) {
  VTFState = TVTFState{};
  VTFState.Image = LibraryImage;
  const viewer::Bytes held(bytes.begin(), bytes.end());
  if (!viewer::loadLump(VTFLibProcs, VTFState, held)) return false;
  VTFState.Loaded = true;
  VTFState.FileName = name;
  VTFState.FilePath = folder;
  VTFState.FileSizeText = FormatFileSize(static_cast<uint32_t>(bytes.size()));
  return true;
}

inline QByteArray readFixture(const QString& relative) {
  QFile file(QStringLiteral(MORVANE_FIXTURES_DIR "/") + relative);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace infowintest
