#include "vmt_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "texlib.h"
#include "vmt_ansi.h"
#include "vmt_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

MaterialText DecodeMaterial(const QByteArray& bytes) {
  SplitText split = SplitLineBreaks(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  return {TextFromAnsi(split.lfText), std::move(split.breaks)};
}

QByteArray EncodeMaterial(const QString& text, const LineBreaks& breaks) {
  const std::string bytes = JoinLineBreaks(AnsiFromText(text), breaks);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString MaterialTooLargeReason() {
  return QStringLiteral("The material is larger than %1 MB.").arg(kMaxMaterialBytes >> 20);
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* reason) {
  auto fail = [&](const QString& why) {
    if (reason) *reason = why;
    bytes.clear();
    return false;
  };
  // Non-blocking: a FIFO named like a material must not hang the window.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("It is not a file."));
  if (st.st_size > kMaxMaterialBytes) return fail(MaterialTooLargeReason());
  // Read to the end, not to the size given: some files (under /proc) give none.
  constexpr qsizetype kChunk = 64 << 10;
  bytes.clear();
  bytes.reserve(static_cast<qsizetype>(st.st_size) + 1);
  for (;;) {
    if (bytes.size() > kMaxMaterialBytes) return fail(MaterialTooLargeReason());
    const qsizetype done = bytes.size();
    bytes.resize(done + kChunk);
    const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(kChunk));
    bytes.resize(done + std::max<qsizetype>(got, 0));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (got == 0) return true;
  }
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
