// The batch conversion without its windows: the rows of the batch list, the recursive folder
// scan, and a run that converts one row per step.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "convert.h"

// One row of the batch list. relFolder is where a folder scan found the file, relative to
// the parent of the folder the user added ("wood/old" under an added "wood"); empty for a
// file added on its own.
struct BatchListItem {
  QString relFolder;
  QString fullPath;
  bool operator==(const BatchListItem&) const = default;
};

// The row's text form: " " + path, or " *" + relFolder + "*" + path. The list keeps the two
// fields apart; the text form only shows and is parsed by VC_SplitRow, where a '*' inside a
// folder name makes it ambiguous.
extern const QString BatchPlaceholderRow;  // "**Null"
QString VC_RowText(const BatchListItem& item);
bool VC_SplitRow(const QString& text, BatchListItem& item);

// True for a name whose extension, lower-cased, is ".vtf".
bool VC_HasVTFExtension(const QString& name);

// Scans Folder depth first, in the order the file system lists it: every entry named *.vtf
// (folders too) is reported with `add`, other folders are entered when Recurse is set. A
// folder reached twice (a symbolic link back up the tree) is not entered again. `pump` runs
// after each entry; the scan ends at the first entry after `stop` returns true.
struct ScanHooks {
  std::function<void(const BatchListItem&)> add;
  std::function<bool()> stop = [] { return false; };
  std::function<void()> pump = [] {};
};
void VC_ScanFolder(const QString& folder, bool recurse, const ScanHooks& hooks);

// What the progress dialog converts: a snapshot of the rows, the output folder and the format.
struct BatchJob {
  QList<BatchListItem> rows;
  QString outDir;
  uint8_t format = 0;
};

// The base name of the images of a source: its file name without the last extension.
QString VC_OutputBaseName(const QString& fullPath);

// Converts one row per step, so that the caller can let events run between two files. No
// image written by the run is replaced by one of another source: every output file of a row
// is checked, by name and by the file it is on disk, before the row writes anything (the same
// source listed twice converts twice). A row's folder is made just before its first image.
class BatchRun {
 public:
  using Converter = std::function<bool(const QString& file, const QString& outDir, const QString& baseName,
                                       uint8_t format, const ExportTargets& targets, QString& error)>;
  struct Failure {
    int row;
    QString path;
    QString reason;
  };

  BatchRun(BatchJob job, Converter convert);

  int count() const { return int(job_.rows.size()); }
  int done() const { return next_; }
  bool finished() const { return next_ >= count(); }
  const QList<Failure>& failures() const { return failures_; }
  // Converts the next row; false when it failed.
  bool step();

 private:
  using FileId = std::pair<uint64_t, uint64_t>;  // device, inode
  struct Output {
    QString source;
    FileId file;
  };
  bool convertRow(const BatchListItem& row, QString& reason);
  bool claim(const QString& source, const ExportFiles& files, std::string& error) const;
  void recordWritten(const QString& source, const std::string& file);

  BatchJob job_;
  Converter convert_;
  int next_ = 0;
  QList<Failure> failures_;
  QHash<QString, Output> written_;           // output file -> the source that wrote it
  std::map<FileId, QString> writtenFiles_;  // the file on disk -> its name in written_
};

// A line of the error list: the file, and why it failed.
QString VC_ErrorRow(const BatchRun::Failure& failure);

// The engine over the program's export image, as BatchRun's converter.
bool VC_ConvertRow(const QString& file, const QString& outDir, const QString& baseName, uint8_t format,
                   const ExportTargets& targets, QString& error);
