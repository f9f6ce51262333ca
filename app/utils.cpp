#include "utils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QStringList>

#include <cmath>

#include "file_dialogs.h"
#include "message_box.h"
#include "messages.h"
#include "system.h"
#include "vantor.h"
#include "vmt_state.h"
#include "vtf_state.h"
#include "browser_state.h"

namespace {

QWidget* mainWindowOwner() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Win_Vantor")) return w;
  return nullptr;
}

}  // namespace

void ShowError(const QString& text, const QString& caption) {
  platform::MessageBoxRequest request{QMessageBox::Critical,
                                      caption.isEmpty() ? QString::fromLatin1(SProgramName) : caption, text,
                                      QMessageBox::Ok};
  platform::ShowMessageBox(mainWindowOwner(), request);
}

QString FormatMessage(const char* fmt, const QStringList& args) {
  const QString format = QString::fromLatin1(fmt);
  QString out;
  int next = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void ShowErrorFmt(const char* fmt, const QString& arg, const QString& caption) {
  ShowError(FormatMessage(fmt, {arg}), caption);
}

int32_t ClampValue(int32_t value, int32_t min, int32_t max) {
  if (value > max) return max;
  if (value < min) return min;
  return value;
}

QString FormatFileSize(uint32_t size, const QLocale& locale) {
  try {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString bytes = locale.toString(static_cast<qulonglong>(size));
    if (size > 1048576u)
      return plain.toString(static_cast<double>(size) / 1048576.0, 'f', 2) + QStringLiteral(" MB  (") + bytes +
             QStringLiteral(" byte)");
    if (size > 1024u) {
      const auto kb = static_cast<qulonglong>(std::floor(static_cast<double>(size) / 1024.0 + 0.5));
      return plain.toString(kb) + QStringLiteral(" KB  (") + bytes + QStringLiteral(" byte)");
    }
    return bytes + QStringLiteral(" byte");
  } catch (...) {
    return QStringLiteral("?");
  }
}

QString FormatFileSize(uint32_t size) { return FormatFileSize(size, QLocale::system()); }

void TrimWorkingSet() { platform::TrimWorkingSet(); }

QString DialogStartFolder() {
  if (Win_Vantor) {
    if (!Win_Vantor->VexaEditor->isHidden() && !VMTState.FileName.isEmpty())
      return QFileInfo(VMTState.FileName).absolutePath();
    if (!Win_Vantor->VexaDisplay->isHidden() && VTFState.Loaded && !VTFState.FilePath.isEmpty() &&
        QFileInfo(VTFState.FilePath).isDir())
      return VTFState.FilePath;
  }
  if (!CurrentPath.isEmpty() && QFileInfo(CurrentPath).isDir()) return CurrentPath;
  return QDir::homePath();
}

bool ExecuteOpenDialog(QString& fileName, const QString& filter, int filterIndex) {
  return platform::RunOpenDialog(mainWindowOwner(), fileName, filter, filterIndex, DialogStartFolder());
}

bool ExecuteSaveDialog(QString& fileName, const QString& filter, int& filterIndex) {
  QString chosen = fileName;
  int index = filterIndex;
  if (!platform::RunSaveDialog(mainWindowOwner(), chosen, filter, index, DialogStartFolder())) return false;
  const QString target = platform::ResolveSaveName(chosen, platform::ParseFilter(filter), index);
  // The dialog asked about the name typed; the added extension may name another file.
  if (target != chosen && QFileInfo::exists(target)) {
    const platform::MessageBoxRequest ask{
        QMessageBox::Warning, QString::fromLatin1(SProgramName),
        QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(QFileInfo(target).fileName()),
        QMessageBox::Yes | QMessageBox::No};
    if (platform::ShowMessageBox(mainWindowOwner(), ask, QMessageBox::No) != QMessageBox::Yes) return false;
  }
  fileName = target;
  filterIndex = index;
  return true;
}

void SetProgramDirectory() {}

QString ProgramFolder() { return platform::ProgramFolder(); }
QString DataFolder() { return platform::DataFolder(); }

void GetTempDirectory(QString& path) { path = platform::PrivateTempFolder(); }
