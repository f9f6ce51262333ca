#include "saveas.h"

#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <filesystem>

namespace viewer {

bool writeFileAtomically(const std::string& path, const char* data, size_t size) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool copyFileAtomically(const std::string& source, const std::string& target) {
  std::error_code ec;
  if (std::filesystem::equivalent(source, target, ec)) return true;
  QFile in(QString::fromStdString(source));
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(QString::fromStdString(target));
  if (!out.open(QIODevice::WriteOnly)) return false;
  char chunk[1 << 16];
  for (;;) {
    const qint64 n = in.read(chunk, sizeof chunk);
    if (n < 0 || (n > 0 && out.write(chunk, n) != n)) {
      out.cancelWriting();
      return false;
    }
    if (n == 0) break;
  }
  return out.commit();
}

bool executeSavePlan(const SavePlan& plan, const Bytes& fileBuffer, const Converter& convert,
                     std::string* failed) {
  auto fail = [&](const std::string& path) {
    if (failed) *failed = path;
    return false;
  };
  switch (plan.kind) {
    case SavePlan::None: return true;
    case SavePlan::Copy:
      return copyFileAtomically(plan.source, plan.target) ? true : fail(plan.target);
    case SavePlan::WriteBuffer:
      return writeFileAtomically(plan.target, reinterpret_cast<const char*>(fileBuffer.data()), fileBuffer.size())
                 ? true
                 : fail(plan.target);
    case SavePlan::Export: {
      if (!plan.tempVtf.empty() &&
          !writeFileAtomically(plan.tempVtf, reinterpret_cast<const char*>(fileBuffer.data()), fileBuffer.size()))
        return fail(plan.tempVtf);
      static const char* const kExt[4] = {".bmp", ".jpg", ".tga", ".dds"};
      const bool ok = !plan.source.empty() && convert && convert(plan.source, plan.outDir, plan.base, uint8_t(plan.formatCode));
      return ok ? true : fail(plan.outDir + plan.base + kExt[plan.formatCode & 3]);
    }
  }
  return true;
}

namespace {

// Pauses the animation and binds the viewer's image again on every way out.
class AnimationPause {
 public:
  AnimationPause(QTimer* timer, std::function<bool()> rebind)
      : timer_(timer), rebind_(std::move(rebind)), wasPlaying_(timer && timer->isActive()) {
    if (timer_) timer_->stop();
  }
  ~AnimationPause() {
    bool bound = false;
    try {
      bound = rebind_ && rebind_();
    } catch (...) {
    }
    if (bound && wasPlaying_ && timer_) timer_->start();
  }

 private:
  QTimer* timer_;
  std::function<bool()> rebind_;
  bool wasPlaying_;
};

}  // namespace

void runSaveAs(const SaveAsHooks& hooks, const std::string& filePath, const std::string& fileName,
               bool loaded, const Bytes& fileBuffer) {
  QString chosen = QString::fromStdString(fileName);
  int filterIndex = 1;
  if (!hooks.dialog || !hooks.dialog(chosen, filterIndex)) return;
  std::string failed;
  bool ok = true;
  try {
    AnimationPause pause(hooks.frameTimer, hooks.rebind);
    const SavePlan plan =
        planSaveAs(filterIndex, chosen.toStdString(), filePath, fileName, loaded, hooks.tempDir);
    ok = executeSavePlan(plan, fileBuffer, hooks.convert, &failed);
  } catch (...) {
    ok = false;
  }
  if (!ok && hooks.showError)
    hooks.showError(QStringLiteral("Cannot create file \"%1\"").arg(QString::fromStdString(failed)));
}

}  // namespace viewer
