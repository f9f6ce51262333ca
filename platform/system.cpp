#include "system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString withSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

QString& dataOverride() {
  static QString folder;
  return folder;
}

// The folder exists as a real directory of ours that nobody else can enter.
bool isPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

void TrimWorkingSet() { malloc_trim(0); }

QString PrivateTempFolder() {
  const QString base = withSlash(QDir::tempPath());
  const QByteArray path = QFile::encodeName(base + QStringLiteral("morvane-%1").arg(geteuid()));
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
  if (!isPrivateFolder(path)) return {};
  return withSlash(QFile::decodeName(path));
}

namespace {

// A new folder of mode 0700 under base; empty when none can be made there.
QString freshFolderUnder(const QString& base) {
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) return {};
  QByteArray pattern = QFile::encodeName(withSlash(base) + QStringLiteral("morvane-XXXXXX"));
  if (!mkdtemp(pattern.data()) || !isPrivateFolder(pattern)) return {};
  return withSlash(QFile::decodeName(pattern));
}

}  // namespace

TaskTempFolder::TaskTempFolder() : path_(PrivateTempFolder()) {
  if (!path_.isEmpty()) return;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && isPrivateFolder(QFile::encodeName(runtime))) path_ = freshFolderUnder(runtime);
  if (path_.isEmpty()) path_ = freshFolderUnder(QDir::tempPath());
  fresh_ = !path_.isEmpty();
}

TaskTempFolder::~TaskTempFolder() {
  if (fresh_) QDir(path_).removeRecursively();
}

QString ProgramFolder() { return withSlash(QCoreApplication::applicationDirPath()); }

QString DataFolder() {
  if (!dataOverride().isEmpty()) return dataOverride();
  return ProgramFolder() + QStringLiteral("morvane/");
}

void SetDataFolderOverride(const QString& folder) {
  dataOverride() = folder.isEmpty() ? QString() : withSlash(folder);
}

QString SettingsFolder() {
  const QString data = DataFolder();
  if (access(QFile::encodeName(data).constData(), W_OK) == 0) return data;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  return withSlash(config) + QStringLiteral("morvane/");
}

QString SettingsFileForRead(const QString& name) {
  const QString settings = SettingsFolder() + name;
  if (QFileInfo(settings).isFile()) return settings;
  return DataFolder() + name;
}

QString SettingsFileForWrite(const QString& name) {
  const QString folder = SettingsFolder();
  QDir().mkpath(folder);
  return folder + name;
}

}  // namespace platform
