#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace platform {

std::vector<FileType> ParseFilter(const QString& filter) {
  std::vector<FileType> types;
  QString rest = filter;
  while (!rest.isEmpty()) {
    const qsizetype bar = rest.indexOf('|');
    if (bar < 0) break;
    FileType type;
    type.description = rest.left(bar);
    rest = rest.mid(bar + 1);
    const qsizetype next = rest.indexOf('|');
    type.mask = next < 0 ? rest : rest.left(next);
    rest = next < 0 ? QString() : rest.mid(next + 1);
    types.push_back(type);
  }
  return types;
}

QStringList MaskPatterns(const QString& mask) {
  QStringList patterns;
  for (const QString& part : mask.split(';')) {
    const QString p = part.trimmed();
    if (p.isEmpty()) continue;
    if (!patterns.contains(p)) patterns << p;
    const QString upper = p.toUpper();
    if (!patterns.contains(upper)) patterns << upper;
  }
  return patterns;
}

QString QtNameFilter(const FileType& type) {
  return type.description + QStringLiteral(" (") + MaskPatterns(type.mask).join(' ') + QLatin1Char(')');
}

namespace {

// The extensions a type names with a pattern "*.ext", lower-cased, without the dot.
QStringList concreteExtensions(const FileType& type) {
  QStringList extensions;
  for (const QString& part : type.mask.split(';')) {
    const QString p = part.trimmed();
    const QString extension = p.startsWith(QLatin1String("*.")) ? p.mid(2) : QString();
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?'))) continue;
    extensions << extension.toLower();
  }
  return extensions;
}

bool takesEveryName(const FileType& type) {
  for (const QString& part : type.mask.split(';')) {
    const QString p = part.trimmed();
    if (p == QLatin1String("*") || p == QLatin1String("*.*")) return true;
  }
  return false;
}

}  // namespace

QString ResolveSaveName(const QString& chosen, const std::vector<FileType>& types, int& filterIndex) {
  if (types.empty()) return chosen;
  const int count = static_cast<int>(types.size());
  const int selected = filterIndex >= 1 && filterIndex <= count ? filterIndex : 1;
  const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
  const QString name = chosen.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
  if (!extension.isEmpty()) {
    if (concreteExtensions(types[selected - 1]).contains(extension)) {
      filterIndex = selected;
      return chosen;
    }
    for (int i = 0; i < count; ++i)
      if (concreteExtensions(types[i]).contains(extension)) {
        filterIndex = i + 1;
        return chosen;
      }
  }
  filterIndex = selected;
  const QStringList own = concreteExtensions(types[selected - 1]);
  if (name.isEmpty() || takesEveryName(types[selected - 1]) || own.isEmpty()) return chosen;
  return chosen + QLatin1Char('.') + own.first();
}

namespace {

// The dialog with its types; the index is clamped to the types present.
void prepare(QFileDialog& dialog, const std::vector<FileType>& types, int filterIndex) {
  QStringList filters;
  for (const auto& t : types) filters << QtNameFilter(t);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = filterIndex >= 1 && filterIndex <= filters.size() ? filterIndex - 1 : 0;
    dialog.selectNameFilter(filters[index]);
  }
}

int selectedIndex(const QFileDialog& dialog, const std::vector<FileType>& types) {
  // Qt's own dialog reports the filter as shown, without the patterns it hides.
  const QString chosen = dialog.selectedNameFilter();
  for (size_t i = 0; i < types.size(); ++i)
    if (QtNameFilter(types[i]) == chosen || types[i].description.trimmed() == chosen.trimmed())
      return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

namespace {

// A name without a folder starts in startFolder; a full path in its own folder.
void startIn(QFileDialog& dialog, const QString& fileName, const QString& startFolder) {
  const bool hasFolder = fileName.contains(QLatin1Char('/'));
  if (!hasFolder && !startFolder.isEmpty()) dialog.setDirectory(startFolder);
  if (fileName.isEmpty()) return;
  dialog.selectFile(hasFolder || startFolder.isEmpty() ? fileName : QDir(startFolder).filePath(fileName));
}

}  // namespace

bool RunOpenDialog(QWidget* parent, QString& fileName, const QString& filter, int filterIndex,
                   const QString& startFolder) {
  const auto types = ParseFilter(filter);
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  prepare(dialog, types, filterIndex);
  startIn(dialog, fileName, startFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first();
  return true;
}

bool RunSaveDialog(QWidget* parent, QString& fileName, const QString& filter, int& filterIndex,
                   const QString& startFolder) {
  const auto types = ParseFilter(filter);
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString());
  prepare(dialog, types, filterIndex);
  startIn(dialog, fileName, startFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first();
  const int index = selectedIndex(dialog, types);
  if (index > 0) filterIndex = index;
  return true;
}

}  // namespace platform
