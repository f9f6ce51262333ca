// TVexaEditor, the material text editor: a QPlainTextEdit with a line-number gutter, an
// active-line colour, selection colours, a change signal that reports user edits only, and the
// line breaks of the material it was given.
#pragma once

#include <QPlainTextEdit>

#include "vmt_color.h"
#include "vmt_text.h"

class TSynVMTSyn;
class TSynCompletionProposal;

// Editor commands the completion popup sends.
enum EditorCommand { ecChar, ecLeft, ecRight, ecDeleteLastChar, ecDeleteChar };

class TVexaEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TVexaEditor(QWidget* parent = nullptr);

  // Text set from code is no edit: Changed is not raised and the undo history starts afresh.
  // Each line keeps its break from breaks through the user's edits; new lines take breaks.eol.
  void SetTextFromCode(const QString& text, const LineBreaks& breaks = LineBreaks());
  void ClearFromCode() { SetTextFromCode(QString()); }
  // The breaks of the lines as they stand now, for writing Text() back.
  LineBreaks Breaks() const;
  // The lines joined by LF, every character as it stands (toPlainText turns no-break spaces
  // into blanks, which would change the bytes saved).
  QString Text() const;

  void SetHighlighter(TSynVMTSyn* highlighter);
  TSynVMTSyn* Highlighter() const { return fHighlighter; }
  void SetCompletion(TSynCompletionProposal* completion) { fCompletion = completion; }
  TSynCompletionProposal* Completion() const { return fCompletion; }

  // Colours as TColor values, system colours resolved when drawn.
  vmt_color::TColor Color() const { return fColor; }
  void SetColor(vmt_color::TColor c);
  vmt_color::TColor ActiveLineColor() const { return fActiveLineColor; }
  void SetActiveLineColor(vmt_color::TColor c);
  vmt_color::TColor SelectedBackground() const { return fSelectedBackground; }
  vmt_color::TColor SelectedForeground() const { return fSelectedForeground; }
  void SetSelectedColors(vmt_color::TColor background, vmt_color::TColor foreground);
  QColor Resolve(vmt_color::TColor c) const;

  // Caret, 1-based as the editor's users count: CaretX the column, CaretY the line.
  int CaretX() const;
  int CaretY() const;
  // Moves the caret to a line (clamped to the document), keeping the column where the line allows.
  void SetCaretY(int line);
  QString LineText() const;  // the caret's line

  void ExecuteCommand(EditorCommand command, QChar c = QChar());
  // Replaces the selection (or inserts at the caret) as one undoable edit.
  void ReplaceSelection(const QString& text);

  int GutterWidth() const;
  // Text only: dropped files go on to the window, which opens them.
  bool canInsertFromMimeData(const QMimeData* source) const override;
  static constexpr int kTabColumns = 4;

 signals:
  // The user changed the text: typing, deleting, pasting, cutting, the editing commands, undo, redo.
  void Changed();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class TVexaGutter;
  void PaintGutter(QPaintEvent* e);
  void UpdateGutterWidth();
  void UpdateTabStops();
  void UpdateGutter(const QRect& rect, int dy);
  void UpdateActiveLine();
  void ApplyColors();
  void OnContentsChanged();
  void KeepBreaks(const LineBreaks& breaks);

  QWidget* fGutter;
  TSynVMTSyn* fHighlighter = nullptr;
  TSynCompletionProposal* fCompletion = nullptr;
  vmt_color::TColor fColor = clWindow;
  vmt_color::TColor fActiveLineColor = vmt_color::clNone;
  vmt_color::TColor fSelectedBackground = clHighlight;
  vmt_color::TColor fSelectedForeground = clHighlightText;
  // Each block's char format (that of the break before it) holds the break bytes when they are
  // not fEol, so edits, undo and redo carry them with the break itself.
  std::string fEol = "\r\n";
  std::string fLastBreak;
  QString fLastText;  // what the document held after the last reported change
  bool fSettingText = false;
};
