// Process and folder services: memory trimming, the private temporary folder, the folders of
// the program, its data and its settings.
#pragma once

#include <QString>

namespace platform {

// Gives memory the process no longer uses back to the system.
void TrimWorkingSet();

// A folder only this user can enter (mode 0700, owned by us, not a link), made on first use
// and kept between runs; ending in '/'. Empty when none can be made.
QString PrivateTempFolder();

// A temporary folder for one task: the private temporary folder, or when that is refused (a
// folder of that name that is not ours alone), a fresh one of our own made with mkdtemp under
// $XDG_RUNTIME_DIR when that is ours alone, else under the system's temporary folder. A fresh
// folder is removed with what it holds when this goes. path() ends in '/'; empty when no
// folder could be made.
class TaskTempFolder {
 public:
  TaskTempFolder();
  ~TaskTempFolder();
  TaskTempFolder(const TaskTempFolder&) = delete;
  TaskTempFolder& operator=(const TaskTempFolder&) = delete;
  const QString& path() const { return path_; }
  bool isFresh() const { return fresh_; }

 private:
  QString path_;
  bool fresh_ = false;
};

// The executable's folder, ending in '/'.
QString ProgramFolder();
// The data folder beside the executable ("morvane/"), ending in '/'. Tests may point it elsewhere.
QString DataFolder();
void SetDataFolderOverride(const QString& folder);

// Where the settings files live: the data folder when it can be written, otherwise the
// user's configuration folder ($XDG_CONFIG_HOME/morvane/). Ending in '/'.
QString SettingsFolder();
// The settings file to read: from the settings folder when it is there, else the data folder's copy.
QString SettingsFileForRead(const QString& name);
// The settings file to write (its folder is made when missing).
QString SettingsFileForWrite(const QString& name);

}  // namespace platform
