// The material editor: the document operations of the main window (new, open, save, save as,
// close with its prompt, HTML export, validation and the editing commands), the highlighter
// and its keyword lists, the completion popup and the editor appearance file.
// The window itself, its menus and keys belong to the main window.
#pragma once

#include <QString>

#include "vmt_appearance.h"
#include "vmt_completion.h"
#include "vmt_editor.h"
#include "vmt_highlighter.h"
#include "vmt_keywords.h"
#include "vmt_state.h"

// The main editor's highlighter, also the HTML export's; made at start.
inline TSynVMTSyn* VMTHighlighter = nullptr;
// The main editor's completion popup; made at start.
inline TSynCompletionProposal* SynCompletion = nullptr;

// A material read out of a package into the editor: without a file name, named after its item,
// unmodified, its line breaks kept. The caller has closed the previous material.
void VMT_LoadFromBuffer(const QByteArray& bytes, const QString& itemName = QString());

// The keyword file, read once at start; an unreadable file leaves the lists empty.
void LoadKeywordFile(const QString& fileName);
// VMT_Editor.ini into VMTHighlighter, the main editor and the popup; read at start.
void LoadEditorSettings();
// The same objects into VMT_Editor.ini; false (after an error box) when it cannot be written.
bool SaveEditorSettings();
