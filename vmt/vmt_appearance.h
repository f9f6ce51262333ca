// The editor appearance file VMT_Editor.ini: token colours and styles, selection, background
// and active-line colours, and the editor's font, moved between the file and the live objects.
#pragma once

#include <QFont>
#include <QString>

class TIniFile;
class TSynVMTSyn;
class TVexaEditor;
class TSynCompletionProposal;

// Reads into the live objects; a missing key leaves the default. The popup (when given)
// takes a copy of the editor's font.
void ReadEditorSettings(const TIniFile& ini, TSynVMTSyn& highlighter, TVexaEditor& editor,
                        TSynCompletionProposal* completion);
// Writes every attribute, and the editor's values that differ from their defaults (the others'
// keys are deleted).
void WriteEditorSettings(TIniFile& ini, const TSynVMTSyn& highlighter, const TVexaEditor& editor);

// The editor's font for a stored name and size: the name stays the font's first family, with
// monospace fallbacks when it is not installed; the size is kept within readable bounds.
QFont EditorFont(const QString& name, int pointSize);
