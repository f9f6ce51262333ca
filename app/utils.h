// Routines that every window shares: error boxes, clamping, the file-size text, memory
// trimming, the file dialogs, the program's and the temporary folder.
#pragma once

#include <QString>

#include <cstdint>

// A modal error box owned by the main window; an empty caption becomes the program's name.
void ShowError(const QString& text, const QString& caption = QString());
// fmt is one of the message texts; each "%s" takes the next argument literally (an argument
// is never read as a format).
void ShowErrorFmt(const char* fmt, const QString& arg, const QString& caption = QString());
// fmt's "%s" markers replaced in order; missing arguments leave the marker out.
QString FormatMessage(const char* fmt, const QStringList& args);

// Max when value is above it (tested first), else Min when below it, else value.
int32_t ClampValue(int32_t value, int32_t min, int32_t max);

// "x.xx MB  (n byte)", "x KB  (n byte)" or "n byte", with the system's separators.
QString FormatFileSize(uint32_t size);
QString FormatFileSize(uint32_t size, const class QLocale& locale);

void TrimWorkingSet();

// Where the file dialogs open: the folder of the document on screen, else the browser's
// folder, else the home folder.
QString DialogStartFolder();
// fileName gets the chosen full path when the user chose a file.
bool ExecuteOpenDialog(QString& fileName, const QString& filter, int filterIndex);
// fileName comes in as the proposed name (without a folder: in DialogStartFolder) and goes
// out as the path to write; filterIndex goes both ways. A typed extension of one of the types
// chooses that type; any other gets the type's own added (platform::ResolveSaveName). Asks
// before replacing a file; false when the user cancels or declines.
bool ExecuteSaveDialog(QString& fileName, const QString& filter, int& filterIndex);

// Nothing depends on the current directory: data files are addressed by absolute paths from
// the program's folder, so this only exists for the callers that name it.
void SetProgramDirectory();
// The executable's folder and the data folder beside it, each ending in '/'.
QString ProgramFolder();
QString DataFolder();

// A private temporary folder of this user, ending in '/'; empty when there is none.
void GetTempDirectory(QString& path);
