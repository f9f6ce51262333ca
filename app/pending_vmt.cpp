// Waits for the material editor: the document's load, save, save as, HTML export and close,
// validation, comment and uncomment, colour and path insertion, the highlighter, the keyword
// file and the appearance file. Until it lands the editor is a plain text box.
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include "cp1252.h"
#include "message_box.h"
#include "messages.h"
#include "utils.h"
#include "vantor.h"
#include "vmt_state.h"

QPlainTextEdit* TWin_Vantor::MakeEditor() {
  auto* editor = new QPlainTextEdit(this);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  return editor;
}

QString TWin_Vantor::VMT_GetFileName() {
  return VMTState.FileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(VMTState.FileName).fileName();
}

void TWin_Vantor::VMT_LoadFromFile(const QString& fileName) {
  if (!QFileInfo(fileName).isFile() || !VMT_Close()) return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowErrorFmt(Ka_StringsConst::SCannotOpenFile, QFileInfo(fileName).fileName());
    return;
  }
  VexaEditor->setPlainText(cp1252::toUnicode(file.readAll()));
  VMTState.FileName = fileName;
  VMTState.Modified = false;
}

bool TWin_Vantor::VMT_Save() { return false; }
bool TWin_Vantor::VMT_SaveAs() { return false; }
bool TWin_Vantor::VMT_SaveAsHTML() { return false; }

bool TWin_Vantor::VMT_Close() {
  if (VMTState.Modified) {
    const platform::MessageBoxRequest ask{QMessageBox::Question, QString::fromLatin1(SProgramName),
                                          FormatMessage(Ka_StringsConst::SSaveChanges, {VMT_GetFileName()}),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel};
    const auto answer = platform::ShowMessageBox(this, ask, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes && !VMT_Save()) return false;
  }
  VexaEditor->clear();
  VMTState = TVMTState{};
  return true;
}

void TWin_Vantor::VMT_Validate() {}
void TWin_Vantor::VMT_UnComment() {}
void TWin_Vantor::VMT_CommentCode() {}
void TWin_Vantor::VMT_InsertColor() {}
void TWin_Vantor::VMT_InsertPath() {}
void TWin_Vantor::VexaEditorChange() { VMTState.Modified = true; }
void TWin_Vantor::VMT_CreateHighlighter() {}

void LoadKeywordFile(const QString&) {}
void LoadEditorSettings() {}
