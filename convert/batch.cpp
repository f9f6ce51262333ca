/*
 * Gathers textures into a batch list and converts them one by one. A scan walks a folder and
 * reports each match with its folder relative to the parent of the one added; that pair travels as
 * a single row text and is split again later. BatchRun takes one row for each step, rebuilds the
 * relative folder under the output folder and calls the converter. A failing row is recorded with
 * its reason and doesn't end the run.
 */
#include "batch.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include <set>
#include <utility>

#include "convert.h"

// Real rows start with a space, so this text can't be mistaken for one.
const QString BatchPlaceholderRow = QStringLiteral("**Null");

QString VC_RowText(const BatchListItem& item) {
  if (item.relFolder.isEmpty()) return QLatin1Char(' ') + item.fullPath;
  return QStringLiteral(" *") + item.relFolder + QLatin1Char('*') + item.fullPath;
}

bool VC_SplitRow(const QString& text, BatchListItem& item) {
  if (text.size() < 2 || text == BatchPlaceholderRow || text.front() != QLatin1Char(' ')) return false;
  item = {};
  if (text.at(1) != QLatin1Char('*')) {
    item.fullPath = text.mid(1);
    return true;
  }
  // The first star after the folder ends it, so later stars stay part of the full path.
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
  // Device and inode name a folder whatever path leads to it, so links that form a loop end here
  // and a folder reached twice is scanned once.
  std::set<FolderId> entered;

  // False when the folder was entered before or can't be examined.
  bool enter(const QString& folder) {
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) return false;
    return entered.insert({info.st_dev, info.st_ino}).second;
  }

  // With the base "/data", the folder "/data/tex/a" gives "tex/a". The base itself, met when "/"
  // is scanned, gives an empty text.
  QString relative(const QString& folder) const {
    const QString rel = base.relativeFilePath(folder);
    return rel == QLatin1String(".") ? QString() : rel;
  }

  // False once the scan is to stop.
  bool scan(const QString& folder) {
    // A skipped folder returns true, so that the scan goes on with its siblings.
    if (!enter(folder)) return true;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString rel = relative(folder);
    for (const QFileInfo& entry : entries) {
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
  const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
  QDir parent(clean);
  if (!parent.isRoot()) parent.cdUp();  // "/" has no parent: its own files get no folder
  Scanner scanner{parent, recurse, hooks, {}};
  scanner.scan(clean);
}

// Only the last extension goes: "wall.v2.vtf" gives "wall.v2".
QString VC_OutputBaseName(const QString& fullPath) {
  const QString name = QFileInfo(fullPath).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

BatchRun::BatchRun(BatchJob job, Converter convert) : job_(std::move(job)), convert_(std::move(convert)) {
  // Made absolute once, so that later rows don't depend on the working folder.
  job_.outDir = QDir::cleanPath(QDir(job_.outDir.trimmed()).absolutePath());
}

bool BatchRun::step() {
  if (finished()) return false;
  // Advanced before the conversion, so a row that throws isn't tried again.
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

bool BatchRun::convertRow(const BatchListItem& row, QString& reason) {
  // With the output folder "/out", a row with the folder "tex/a" goes to "/out/tex/a".
  const QString outDir = QDir::cleanPath(QDir(job_.outDir).filePath(row.relFolder));
  const QString baseName = VC_OutputBaseName(row.fullPath);
  // Listing one file twice converts it twice; a different file over the same names fails.
  const QString target = QDir(outDir).filePath(baseName);
  QFileInfo source(row.fullPath);
  // The canonical path makes a file and a link to it count as one source. It is empty for a
  // missing file, hence the absolute path instead.
  const QString sourceKey = source.canonicalFilePath().isEmpty() ? source.absoluteFilePath()
                                                                 : source.canonicalFilePath();
  const auto claimed = written_.constFind(target);
  // With no relative folders, "/a/wall.vtf" and "/b/wall.vtf" share the target "wall"; the second
  // is refused instead of overwriting the first.
  if (claimed != written_.constEnd() && *claimed != sourceKey) {
    reason = QStringLiteral("Another file of this run was written as ") + target;
    return false;
  }
  if (!VC_ForceFolders(QFile::encodeName(outDir).toStdString())) {
    reason = QStringLiteral("Can't create the folder ") + outDir;
    return false;
  }
  if (!convert_(row.fullPath, outDir, baseName, job_.format, reason)) return false;
  // Recorded only on success, so a failed row leaves the name free for another file.
  written_.insert(target, sourceKey);
  return true;
}
