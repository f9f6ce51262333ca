/*
 * Turns an added folder into list rows, and a list of rows into image files one row at a time. The
 * scan walks a folder tree depth first and hands its caller, through hooks, each match as a
 * folder-relative path plus a full path. The run joins that relative path to the output folder, so
 * the images repeat the scanned tree, and gives the converter three callbacks. One compares a
 * row's output files with those the run has already written, one makes the folder, and one records
 * each finished file, which later rows are then compared with.
 */
#include "batch.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include <set>
#include <utility>

const QString BatchPlaceholderRow = QStringLiteral("**Null");

QString VC_RowText(const BatchListItem& item) {
  if (item.relFolder.isEmpty()) return QLatin1Char(' ') + item.fullPath;
  return QStringLiteral(" *") + item.relFolder + QLatin1Char('*') + item.fullPath;
}

bool VC_SplitRow(const QString& text, BatchListItem& item) {
  // The length test comes first because at(1) below needs two characters. A false from this line
  // leaves `item` as it was.
  if (text.size() < 2 || text == BatchPlaceholderRow || text.front() != QLatin1Char(' ')) return false;
  item = {};
  if (text.at(1) != QLatin1Char('*')) {
    item.fullPath = text.mid(1);
    return true;
  }
  const qsizetype end = text.indexOf(QLatin1Char('*'), 2);
  if (end < 0) return false;
  item.relFolder = text.mid(2, end - 2);
  item.fullPath = text.mid(end + 1);
  return true;
}

bool VC_HasVTFExtension(const QString& name) { return name.endsWith(QLatin1String(".vtf"), Qt::CaseInsensitive); }

namespace {

using FolderId = std::pair<dev_t, ino_t>;

struct Scanner {
  QDir base;  // the parent of the added folder
  bool recurse;
  const ScanHooks& hooks;
  std::set<FolderId> entered;

  // False when the folder was entered before or can't be examined.
  bool enter(const QString& folder) {
    struct stat info;
    // stat follows symbolic links, so a link and the folder it points to give the same device and
    // inode. That is what ends a walk through a link cycle.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) return false;
    return entered.insert({info.st_dev, info.st_ino}).second;
  }

  QString relative(const QString& folder) const {
    const QString rel = base.relativeFilePath(folder);
    // The base is its own "." only when the root folder is scanned; its files then get the empty
    // folder of a file added singly.
    return rel == QLatin1String(".") ? QString() : rel;
  }

  // False once the scan is to stop.
  bool scan(const QString& folder) {
    // A folder that is skipped or unreadable must not end the scan, hence true: false is kept for
    // a stop and unwinds every level of the recursion.
    if (!enter(folder)) return true;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString rel = relative(folder);
    for (const QFileInfo& entry : entries) {
      // Asked before the entry is reported, so no row is added once a stop was requested while
      // `pump` ran.
      if (hooks.stop()) return false;
      if (VC_HasVTFExtension(entry.fileName())) {
        hooks.add({rel, dir.filePath(entry.fileName())});
      } else if (recurse && entry.isDir()) {
        if (!scan(dir.filePath(entry.fileName()))) return false;
      }
      hooks.pump();
    }
    return true;
  }
};

}  // namespace

void VC_ScanFolder(const QString& folder, bool recurse, const ScanHooks& hooks) {
  // For "/t/wood/" the clean path is "/t/wood" and the base "/t", so a file in "/t/wood/old" is
  // reported under "wood/old".
  const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
  QDir parent(clean);
  if (!parent.isRoot()) parent.cdUp();  // "/" has no parent: its own files get no folder
  Scanner scanner{parent, recurse, hooks, {}};
  scanner.scan(clean);
}

QString VC_OutputBaseName(const QString& fullPath) {
  const QString name = QFileInfo(fullPath).fileName();
  // Only the last extension goes: "a.b.vtf" gives "a.b". A name without a dot is kept whole.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

BatchRun::BatchRun(BatchJob job, Converter convert) : job_(std::move(job)), convert_(std::move(convert)) {
  // Made absolute once, so that a later change of the current directory doesn't split the run's
  // output.
  job_.outDir = QDir::cleanPath(QDir(job_.outDir.trimmed()).absolutePath());
}

bool BatchRun::step() {
  if (finished()) return false;
  // Advanced before the conversion, so a row that throws still counts as done and the next step
  // moves on to the row after it.
  const int row = next_++;
  QString reason;
  bool converted = false;
  try {
    converted = convertRow(job_.rows.at(row), reason);
  } catch (const std::exception& e) {
    reason = QString::fromLocal8Bit(e.what());
  } catch (...) {
    reason = QStringLiteral("Unexpected failure");
  }
  if (!converted) failures_.append({row, job_.rows.at(row).fullPath, reason});
  return converted;
}

QString VC_ErrorRow(const BatchRun::Failure& failure) {
  if (failure.reason.isEmpty()) return failure.path;
  QString reason = failure.reason;
  reason.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));  // one row a file
  return failure.path + QStringLiteral(" \u2014 ") + reason;
}

namespace {

// Identifies a source whatever path it was listed under: links are resolved. The canonical path is
// empty for a file that doesn't exist, and then the absolute path stands in.
QString sourceKey(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

bool BatchRun::convertRow(const BatchListItem& row, QString& reason) {
  const QString outDir = QDir::cleanPath(QDir(job_.outDir).filePath(row.relFolder));
  const QString source = sourceKey(row.fullPath);
  // The hooks below hold references to this flag and the other locals, so they are valid only
  // until convert_ returns. The flag makes the folder once per row although `prepare` runs before
  // each image.
  bool folderMade = false;
  ExportTargets targets;
  targets.claim = [&](const ExportFiles& files, std::string& error) { return claim(source, files, error); };
  targets.prepare = [&](const std::string&, std::string& error) {
    if (folderMade) return true;
    folderMade = VC_ForceFolders(QFile::encodeName(outDir).toStdString());
    if (!folderMade) error = QFile::encodeName(QStringLiteral("Can't create the folder ") + outDir).toStdString();
    return folderMade;
  };
  targets.written = [&](const std::string& file) { recordWritten(source, file); };
  return convert_(row.fullPath, outDir, VC_OutputBaseName(row.fullPath), job_.format, targets, reason);
}

// Only decides and records nothing: a file enters written_ after it was really written. The first
// conflict refuses the whole row.
bool BatchRun::claim(const QString& source, const ExportFiles& files, std::string& error) const {
  for (uint64_t index = 0; index < files.size(); ++index) {
    const std::string file = files[index];
    const QString name = QDir::cleanPath(QFile::decodeName(file.c_str()));
    QString taken = name;
    auto owner = written_.constFind(name);
    // Another name of a file already written: a folder reached through a link, a file
    // system that ignores case.
    struct stat info;
    // Say "/out/a.bmp" was written from "/t/a.vtf" and another source asks for "/out/A.bmp". Where
    // case is ignored, stat finds the inode of a.bmp, `taken` becomes "/out/a.bmp" and the row is
    // refused. A name not yet on disk has no inode to compare.
    if (owner == written_.constEnd() && ::stat(file.c_str(), &info) == 0) {
      const auto same = writtenFiles_.find({uint64_t(info.st_dev), uint64_t(info.st_ino)});
      if (same != writtenFiles_.end()) {
        taken = same->second;
        owner = written_.constFind(taken);
      }
    }
    // A file that was there before the run has no owner here and may be replaced, as may one this
    // same source wrote.
    if (owner == written_.constEnd() || owner->source == source) continue;
    QString why = QStringLiteral("Would replace ") + name;
    if (taken != name) why += QStringLiteral(" (the same file as ") + taken + QLatin1Char(')');
    why += QStringLiteral(", written from ") + owner->source;
    error = QFile::encodeName(why).toStdString();
    return false;
  }
  return true;
}

void BatchRun::recordWritten(const QString& source, const std::string& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) return;
  const QString name = QDir::cleanPath(QFile::decodeName(file.c_str()));
  const auto earlier = written_.constFind(name);
  // The old identity has to go before the new one is stored: a freed inode can be reused for an
  // unrelated file, which claim would then take for this output.
  if (earlier != written_.constEnd()) writtenFiles_.erase(earlier->file);  // replaced by its own source
  const FileId id{uint64_t(info.st_dev), uint64_t(info.st_ino)};
  written_.insert(name, {source, id});
  writtenFiles_[id] = name;
}
