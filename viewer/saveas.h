// Carrying out Save As and the clipboard copy: atomic writes,
// the copy that never deletes its own source, and the paused animation restored on every path.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "saveas_plan.h"
#include "texture_doc.h"

class QTimer;

namespace viewer {

// Writes bytes to path through a temporary file renamed over it: a failure keeps an old file.
bool writeFileAtomically(const std::string& path, const char* data, size_t size);
// Copies a file the same way; copying a file onto itself succeeds and leaves it as it was.
bool copyFileAtomically(const std::string& source, const std::string& target);

// The export engine's signature: source .vtf, output folder with '/', base name, format code.
using Converter = std::function<bool(const std::string& source, const std::string& outDir,
                                     const std::string& base, uint8_t code)>;

// Carries out a plan; on failure `failed` names the file that could not be made.
bool executeSavePlan(const SavePlan& plan, const Bytes& fileBuffer, const Converter& convert,
                     std::string* failed);

struct SaveAsHooks {
  // The save dialog: the name in and out, the 1-based filter index out; false on cancel.
  std::function<bool(QString& name, int& filterIndex)> dialog;
  Converter convert;
  // Binds the viewer's image again; the animation resumes only when this gives true.
  std::function<bool()> rebind;
  std::function<void(const QString& message)> showError;
  QTimer* frameTimer = nullptr;
  std::string tempDir;  // the private temporary folder, "" for none
};

// The whole command. filePath is the texture's folder ("" for a package texture).
void runSaveAs(const SaveAsHooks& hooks, const std::string& filePath, const std::string& fileName,
               bool loaded, const Bytes& fileBuffer);

// The current frame, face, slice and level as an opaque 24-bit image; null when nothing is
// loaded or the conversion fails.
template <class Procs, class S>
QImage clipboardImage(const Procs& vl, const S& st) {
  if (!st.Loaded || st.Width <= 0 || st.Height <= 0) return {};
  const auto w = static_cast<uint32_t>(st.Width), h = static_cast<uint32_t>(st.Height);
  if (w > kMaxTextureSide || h > kMaxTextureSide) return {};
  QImage out;
  try {
    Bytes rgb(size_t{w} * h * 3);  // the conversion writes it whole
    vl.vlBindImage(st.Image);
    const auto* data = vl.vlImageGetData(static_cast<uint32_t>(st.Frame), static_cast<uint32_t>(st.Face),
                                         static_cast<uint32_t>(st.Slice), static_cast<uint32_t>(st.Mip));
    if (data && vl.vlImageConvert(data, rgb.data(), w, h, st.Format, 2) == 1)
      out = QImage(rgb.data(), st.Width, st.Height, st.Width * 3, QImage::Format_RGB888).copy();
  } catch (const std::bad_alloc&) {
    out = QImage();
  }
  trimWorkingSet();
  return out;
}

}  // namespace viewer
