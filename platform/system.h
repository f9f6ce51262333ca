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
