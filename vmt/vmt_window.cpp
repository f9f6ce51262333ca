// The main window's material operations: the document, validation and the editing commands.
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdio>

#include "atomic_file.h"
#include "atomic_write.h"
#include "ini_file.h"
#include "message_box.h"
#include "messages.h"
#include "options.h"
#include "skin.h"
#include "system.h"
#include "utils.h"
#include "vantor.h"
#include "vmt.h"
#include "vmt_codec.h"
#include "vmt_document.h"
#include "vmt_html.h"

namespace {

constexpr char kMaterialFilter[] = "Valve Material Type (*.vmt)|*.vmt|All files (*.*)|*.*";
constexpr char kHtmlFilter[] = "HTML Documents (*.htm;*.html)|*.htm;*.html";
constexpr char kTextureFilter[] = "Valve Texture Format (*.vtf)|*.vtf|All files (*.*)|*.*";
constexpr char kEditorIni[] = "VMT_Editor.ini";

TVexaEditor* Editor(const TWin_Vantor* window) { return static_cast<TVexaEditor*>(window->VexaEditor); }

QString BareName(const QString& path) { return QFileInfo(path).fileName(); }

// The dialogs start in the material's folder when it has one.
QString ProposedPath(const QString& name) {
  return VMTState.FileName.isEmpty() ? name : QFileInfo(VMTState.FileName).dir().filePath(name);
}

QString SelectionAsLines(const QTextCursor& cursor) {
  QString text = cursor.selectedText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace

void LoadKeywordFile(const QString& fileName) { LoadKeywordFile(std::string(fileName.toLocal8Bit().constData())); }

void LoadEditorSettings() {
  if (!VMTHighlighter || !Win_Vantor) return;
  const TIniFile ini(platform::SettingsFileForRead(QString::fromLatin1(kEditorIni)));
  ReadEditorSettings(ini, *VMTHighlighter, *Editor(Win_Vantor), SynCompletion);
}

bool SaveEditorSettings() {
  if (!VMTHighlighter || !Win_Vantor) return false;
  const QString path = platform::SettingsFileForWrite(QString::fromLatin1(kEditorIni));
  TIniFile ini(path);
  WriteEditorSettings(ini, *VMTHighlighter, *Editor(Win_Vantor));
  if (ini.UpdateFile()) return true;
  ShowErrorFmt(Ka_StringsConst::SCannotCreateFile, BareName(path));
  return false;
}

QPlainTextEdit* TWin_Vantor::MakeEditor() {
  auto* editor = new TVexaEditor(this);
  connect(editor, &TVexaEditor::Changed, this, [this] { VexaEditorChange(); });
  return editor;
}

void TWin_Vantor::VMT_CreateHighlighter() {
  VMTHighlighter = new TSynVMTSyn(this);
  connect(VMTHighlighter, &QObject::destroyed, [] { VMTHighlighter = nullptr; });
  TVexaEditor* editor = Editor(this);
  editor->SetHighlighter(VMTHighlighter);
  editor->SetSelectedColors(SkinSelectionColor, SkinSelectionTextColor);
  SynCompletion = new TSynCompletionProposal(this);
  connect(SynCompletion, &QObject::destroyed, [] { SynCompletion = nullptr; });
  SynCompletion->SetEditor(editor);
}

QString TWin_Vantor::VMT_GetFileName() {
  if (!VMTState.FileName.isEmpty()) return BareName(VMTState.FileName);
  return VMTState.ItemName.isEmpty() ? QStringLiteral("Untitled") : VMTState.ItemName;
}

bool TWin_Vantor::VMT_LoadFromFile(const QString& fileName, QString* failure) {
  if (failure) failure->clear();
  if (!QFileInfo(fileName).isFile() || !VMT_Close()) return false;
  QByteArray bytes;
  if (!ReadWholeFile(fileName, bytes, failure)) return false;
  const MaterialText material = DecodeMaterial(bytes);
  Editor(this)->SetTextFromCode(material.text, material.breaks);
  VMTState.FileName = fileName;
  VMTState.Modified = false;
  return true;
}

void VMT_LoadFromBuffer(const QByteArray& bytes, const QString& itemName) {
  if (!Win_Vantor) return;
  const MaterialText material = DecodeMaterial(bytes);
  Editor(Win_Vantor)->SetTextFromCode(material.text, material.breaks);
  VMTState.FileName.clear();
  VMTState.ItemName = itemName;
  VMTState.Modified = false;
}

static bool WriteMaterial(const QString& path) {
  const TVexaEditor* editor = Editor(Win_Vantor);
  return platform::SaveFile(path, EncodeMaterial(editor->Text(), editor->Breaks()));
}

bool TWin_Vantor::VMT_Save() {
  if (VMTState.FileName.isEmpty()) return VMT_SaveAs();
  const bool written = WriteMaterial(VMTState.FileName);
  if (written) VMTState.Modified = false;
  else ShowErrorFmt(Ka_StringsConst::SCannotCreateFile, BareName(VMTState.FileName));
  setWindowTitle(QString::fromLatin1(SCaptionPrefix) + VMT_GetFileName());
  return written;
}

bool TWin_Vantor::VMT_SaveAs() {
  QString chosen = ProposedPath(VMT_GetFileName());
  int filterIndex = 1;
  bool written = false;
  if (ExecuteSaveDialog(chosen, QString::fromLatin1(kMaterialFilter), filterIndex)) {
    const QString target = MaterialSaveName(chosen, filterIndex);
    // The dialog asked about the name it was given; the added extension may name another file.
    if (target == chosen || !QFileInfo::exists(target) || ConfirmReplace({target})) {
      written = WriteMaterial(target);
      if (written) {
        VMTState.FileName = target;
        VMTState.Modified = false;
      } else {
        ShowErrorFmt(Ka_StringsConst::SCannotCreateFile, BareName(target));
      }
    }
  }
  setWindowTitle(QString::fromLatin1(SCaptionPrefix) + VMT_GetFileName());
  return written;
}

bool TWin_Vantor::VMT_KeepRecoveryCopy() {
  const TVexaEditor* editor = Editor(this);
  const QByteArray bytes = EncodeMaterial(editor->Text(), editor->Breaks());
  const QString name = VMTState.FileName.isEmpty() && VMTState.ItemName.isEmpty() ? QStringLiteral("Untitled.vmt")
                                                                                  : VMT_GetFileName();
  QStringList places;
  if (!VMTState.FileName.isEmpty()) places << VMTState.FileName + QLatin1Char('~');
  places << platform::SettingsFileForWrite(name + QLatin1Char('~'));
  // The copy is no more readable than the material.
  struct stat material;
  const bool known = !VMTState.FileName.isEmpty() && ::stat(QFile::encodeName(VMTState.FileName).constData(), &material) == 0;
  for (const QString& place : places) {
    AtomicFile file;
    if (known) {
      file.setNewFileMode(material.st_mode & 0666);
      file.limitMode(material.st_mode & 0666);  // also over an older, more open copy
    }
    // A made-up name: a link there is replaced, never written through.
    if (file.open(QFile::encodeName(place).toStdString(), LinkRule::Replace) && file.write(bytes.constData(), size_t(bytes.size())) &&
        file.commit()) {
      std::fprintf(stderr, "Morvane: unsaved changes of %s kept in %s\n", qPrintable(name), qPrintable(place));
      VMTState.Modified = false;
      return true;
    }
    std::fprintf(stderr, "Morvane: %s\n", file.error().c_str());
  }
  return false;
}

bool TWin_Vantor::VMT_SaveAsHTML() {
  QString chosen = ProposedPath(HtmlProposal(VMT_GetFileName()));
  int filterIndex = 1;
  if (!ExecuteSaveDialog(chosen, QString::fromLatin1(kHtmlFilter), filterIndex)) return false;
  try {
    TSynVMTSyn fallback;
    QStringList lines = ExportVmtHtml(Editor(this)->Text().split(QLatin1Char('\n')),
                                      VMTHighlighter ? *VMTHighlighter : fallback, VMT_GetFileName());
    StripLeadingNonHtml(lines);
    QByteArray page;
    for (const QString& line : lines) page += line.toUtf8() + "\r\n";
    if (platform::SaveFile(chosen, page)) return true;
  } catch (...) {
  }
  ShowErrorFmt(Ka_StringsConst::SCannotCreateFile, BareName(chosen));
  return false;
}

bool TWin_Vantor::VMT_Close() {
  if (VMTState.Modified) {
    const platform::MessageBoxRequest ask{QMessageBox::Warning, QString::fromLatin1(SProgramName),
                                          FormatMessage(Ka_StringsConst::SSaveChanges, {VMT_GetFileName()}),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel};
    const auto answer = platform::ShowMessageBox(this, ask, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes && !VMT_Save()) return false;
  }
  if (SynCompletion) SynCompletion->CancelCompletion();
  Editor(this)->ClearFromCode();
  VMTState = TVMTState{};
  return true;
}

void TWin_Vantor::VMT_Validate() {
  QString text = Editor(this)->Text();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const ValidationResult result = ValidateMaterialText(AnsiFromText(text));
  if (result.outcome == ValidationOutcome::Valid) {
    platform::ShowMessageBox(this, {QMessageBox::Information, QString::fromLatin1(SProgramName),
                                    QString::fromLatin1(Ka_StringsConst::SVMTValidationOK), QMessageBox::Ok});
  } else if (result.outcome == ValidationOutcome::Invalid) {
    ShowError(TextFromAnsi(result.message.text));
    if (result.message.line) Editor(this)->SetCaretY(*result.message.line);
  }
}

void TWin_Vantor::VMT_CommentCode() {
  const QString selection = SelectionAsLines(VexaEditor->textCursor());
  if (selection.isEmpty()) return;
  Editor(this)->ReplaceSelection(TextFromAnsi(CommentSelection(AnsiFromText(selection))));
}

void TWin_Vantor::VMT_UnComment() {
  const QString selection = SelectionAsLines(VexaEditor->textCursor());
  if (selection.isEmpty()) return;
  Editor(this)->ReplaceSelection(TextFromAnsi(UncommentSelection(AnsiFromText(selection))));
}

void TWin_Vantor::VMT_InsertColor() {
  static const QRgb custom[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int i = 0; i < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(i, QColor::fromRgb(i < 4 ? custom[i] : 0x000000));
  QColorDialog dialog(Qt::white, this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor c = dialog.selectedColor();
  Editor(this)->ReplaceSelection(QStringLiteral("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}

void TWin_Vantor::VMT_InsertPath() {
  QString path;
  if (!ExecuteOpenDialog(path, QString::fromLatin1(kTextureFilter), 1)) return;
  const QByteArray utf8 = path.toUtf8();
  Editor(this)->ReplaceSelection(
      QString::fromUtf8(MaterialTexturePath(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))));
}

void TWin_Vantor::VexaEditorChange() {
  VMTState.Modified = true;
  if (!SynCompletion) return;
  SynCompletion->Width = CompletionWidth;
  CompletionOnEditorChange(*Editor(this), *SynCompletion, Options.AutoCompletion);
}
