#include "saveas.h"

#include <sys/stat.h>

#include <QFile>
#include <QTimer>
#include <vector>

#include "atomic_file.h"

namespace viewer {

bool executeSavePlan(const SavePlan& plan, const Bytes& fileBuffer, const Converter& convert,
                     std::string* failed, std::string* reason, const ClaimNames& claim) {
  auto fail = [&](const std::string& path, const std::string& why) {
    if (failed) *failed = path;
    if (reason) *reason = why;
    return false;
  };
  std::string why;
  const auto* held = reinterpret_cast<const char*>(fileBuffer.data());
  switch (plan.kind) {
    case SavePlan::None: return true;
    case SavePlan::Copy:
      if (claim && !claim({plan.target})) return fail(plan.target, {});
      // The name came from the save dialog: a link of the user's own there is written through.
      return CopyFileAtomically(plan.source, plan.target, LinkRule::FollowOwn, &why) ? true : fail(plan.target, why);
    case SavePlan::WriteBuffer:
      if (claim && !claim({plan.target})) return fail(plan.target, {});
      return WriteFileAtomically(plan.target, held, fileBuffer.size(), LinkRule::FollowOwn, &why)
                 ? true
                 : fail(plan.target, why);
    case SavePlan::Export: {
      // The temporary copy's name is made up here: a link there is replaced, never followed.
      if (!plan.tempVtf.empty() &&
          !WriteFileAtomically(plan.tempVtf, held, fileBuffer.size(), LinkRule::Replace, &why))
        return fail(plan.tempVtf, why);
      static const char* const kExt[4] = {".bmp", ".jpg", ".tga", ".dds"};
      const bool ok = !plan.source.empty() && convert &&
                      convert(plan.source, plan.outDir, plan.base, uint8_t(plan.formatCode), claim);
      return ok ? true : fail(plan.outDir + plan.base + kExt[plan.formatCode & 3], {});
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
  bool declined = false;
  // The dialog asked about the name it returned; every other name that exists is asked here.
  const std::string confirmed = chosen.toStdString();
  const ClaimNames claim = [&](const std::vector<std::string>& names) {
    QStringList existing;
    for (const std::string& name : names) {
      struct stat info;
      if (name != confirmed && ::lstat(name.c_str(), &info) == 0) existing << QFile::decodeName(name.c_str());
    }
    declined = !existing.isEmpty() && hooks.confirmReplace && !hooks.confirmReplace(existing);
    return !declined;
  };
  try {
    AnimationPause pause(hooks.frameTimer, hooks.rebind);
    const SavePlan plan =
        planSaveAs(filterIndex, chosen.toStdString(), filePath, fileName, loaded, hooks.tempDir);
    ok = executeSavePlan(plan, fileBuffer, hooks.convert, &failed, nullptr, claim);
  } catch (...) {
    ok = false;
  }
  if (!ok && !declined && hooks.showError)
    hooks.showError(QStringLiteral("Cannot create file \"%1\"").arg(QString::fromStdString(failed)));
}

}  // namespace viewer
