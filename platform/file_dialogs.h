// Open and save dialogs driven by the desktop filter form "description|mask|description|mask",
// with a 1-based filter index, on one Qt file dialog.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace platform {

struct FileType {
  QString description;
  QString mask;  // as given: "*.vtf; *.vmt"
};

// Cuts the filter into (description, mask) pairs from the left; a last description without
// a mask is dropped.
std::vector<FileType> ParseFilter(const QString& filter);
// The masks of one type, split on ';' and trimmed, each also in upper case ("*.vtf *.VTF").
QStringList MaskPatterns(const QString& mask);
// The Qt name filter of one type: "description (patterns)".
QString QtNameFilter(const FileType& type);

// The name a save goes to and its type. An extension that one of the types offers chooses
// that type (the selected one first); any other extension, or none, keeps the selected type
// and gets that type's first extension added, unless the type takes every name ("*.*").
// filterIndex is 1-based, in and out.
QString ResolveSaveName(const QString& chosen, const std::vector<FileType>& types, int& filterIndex);

// Returns true when the user chose a file; fileName then holds its full path, and filterIndex
// (save only, 1-based) the type the user ended on. Cancelling leaves both unchanged.
// A fileName without a folder is looked for in startFolder ("" for the dialog's own choice).
bool RunOpenDialog(QWidget* parent, QString& fileName, const QString& filter, int filterIndex,
                   const QString& startFolder = QString());
// Asks before replacing the file chosen; adds no extension (see ResolveSaveName).
bool RunSaveDialog(QWidget* parent, QString& fileName, const QString& filter, int& filterIndex,
                   const QString& startFolder = QString());

}  // namespace platform
