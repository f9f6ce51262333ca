#include "vmt_document.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "texlib.h"
#include "vmt_ansi.h"
#include "vmt_codec.h"

MaterialText DecodeMaterial(const QByteArray& bytes) {
  SplitText split = SplitLineBreaks(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  return {TextFromAnsi(split.lfText), std::move(split.breaks)};
}

QByteArray EncodeMaterial(const QString& text, const LineBreaks& breaks) {
  const std::string bytes = JoinLineBreaks(AnsiFromText(text), breaks);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* reason) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    bytes = file.readAll();
    if (file.error() == QFileDevice::NoError) return true;
  }
  if (reason) *reason = file.errorString();
  return false;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  if (reason) *reason = file.errorString();
  file.cancelWriting();
  return false;
}

QString MaterialSaveName(const QString& chosen, int filterIndex) {
  if (filterIndex != 1) return chosen;
  const std::string tail = AnsiFromText(chosen.right(4));
  return vmt_ansi::SameText(tail, ".vmt") ? chosen : chosen + QStringLiteral(".vmt");
}

QString HtmlProposal(const QString& bareName) {
  const qsizetype dot = bareName.lastIndexOf(QLatin1Char('.'));
  return (dot > 0 ? bareName.left(dot) : bareName) + QStringLiteral(".html");
}

void StripLeadingNonHtml(QStringList& lines) {
  for (int i = 0; i < 5 && !lines.isEmpty() && !lines.first().startsWith(QLatin1Char('<')); ++i) lines.removeFirst();
}

ValidationResult ValidateMaterialText(const std::string& text) {
  ValidationResult result;
  if (vmt_ansi::TrimControls(text).empty()) return result;
  const TVTFLibProcs& vl = VTFLibProcs;
  if (!vl.vlCreateMaterial || !vl.vlBindMaterial || !vl.vlSetInteger || !vl.vlMaterialLoadLump ||
      !vl.vlGetLastError || !vl.vlDeleteMaterial)
    return result;
  vlUInt material = 0;
  if (!vl.vlCreateMaterial(&material)) return result;
  struct Release {
    vlUInt id;
    ~Release() { VTFLibProcs.vlDeleteMaterial(id); }
  } release{material};
  if (vl.vlBindMaterial(material) != 1) return result;
  vl.vlSetInteger(18, 0);  // strict parsing
  if (vl.vlMaterialLoadLump(text.c_str(), static_cast<vlUInt>(text.size()))) {
    result.outcome = ValidationOutcome::Valid;
    return result;
  }
  const char* error = vl.vlGetLastError();
  result.message = ParseValidationError(error ? error : "");
  if (!result.message.text.empty()) result.outcome = ValidationOutcome::Invalid;
  return result;
}
