#include "vmt_editor.h"

#include <algorithm>

#include <QApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

#include "vmt_codec.h"
#include "vmt_completion.h"
#include "vmt_highlighter.h"

namespace {

constexpr int kBreakProperty = QTextFormat::UserProperty + 1;

// The format of text inserted at c whose line breaks are new ones.
QTextCharFormat NewBreakFormat(const QTextCursor& c) {
  QTextCharFormat format = c.charFormat();
  format.clearProperty(kBreakProperty);
  return format;
}

QVariant KeptBreak(const QTextBlock& block) { return block.charFormat().property(kBreakProperty); }

void SetKeptBreak(const QTextBlock& block, const QVariant& kept) {
  QTextCharFormat format = block.charFormat();
  format.setProperty(kBreakProperty, kept);
  QTextCursor(block).setBlockCharFormat(format);
}

}  // namespace

class TVexaGutter : public QWidget {
 public:
  explicit TVexaGutter(TVexaEditor* editor) : QWidget(editor), fEditor(editor) {}
  QSize sizeHint() const override { return QSize(fEditor->GutterWidth(), 0); }

 protected:
  void paintEvent(QPaintEvent* e) override { fEditor->PaintGutter(e); }

 private:
  TVexaEditor* fEditor;
};

TVexaEditor::TVexaEditor(QWidget* parent) : QPlainTextEdit(parent), fGutter(new TVexaGutter(this)) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTabChangesFocus(false);
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this](int) { UpdateGutterWidth(); });
  connect(this, &QPlainTextEdit::updateRequest, this, &TVexaEditor::UpdateGutter);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TVexaEditor::UpdateActiveLine);
  connect(document(), &QTextDocument::contentsChanged, this, &TVexaEditor::OnContentsChanged);
  UpdateGutterWidth();
  UpdateTabStops();
  ApplyColors();
}

void TVexaEditor::UpdateTabStops() { setTabStopDistance(kTabColumns * fontMetrics().horizontalAdvance(QLatin1Char(' '))); }

void TVexaEditor::SetTextFromCode(const QString& text, const LineBreaks& breaks) {
  fSettingText = true;
  setPlainText(AnsiSafeText(text));
  fEol = breaks.eol;
  fLastBreak = breaks.last;
  KeepBreaks(breaks);
  fLastText = Text();
  fSettingText = false;
  UpdateActiveLine();
}

void TVexaEditor::KeepBreaks(const LineBreaks& breaks) {
  const auto differs = [&](const std::string& b) { return !b.empty() && b != breaks.eol; };
  if (std::none_of(breaks.inner.begin(), breaks.inner.end(), differs)) return;
  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  QTextCursor edit(doc);
  edit.beginEditBlock();
  QTextBlock block = doc->firstBlock().next();
  for (size_t i = 0; i < breaks.inner.size() && block.isValid(); ++i, block = block.next())
    if (differs(breaks.inner[i])) SetKeptBreak(block, QString::fromLatin1(breaks.inner[i]));
  edit.endEditBlock();
  doc->setUndoRedoEnabled(true);
}

LineBreaks TVexaEditor::Breaks() const {
  LineBreaks breaks;
  breaks.eol = fEol;
  breaks.last = fLastBreak;
  for (QTextBlock block = document()->firstBlock().next(); block.isValid(); block = block.next()) {
    const QVariant kept = KeptBreak(block);
    breaks.inner.push_back(kept.isValid() ? kept.toString().toLatin1().toStdString() : std::string());
  }
  return breaks;
}

QString TVexaEditor::Text() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void TVexaEditor::SetHighlighter(TSynVMTSyn* highlighter) {
  fHighlighter = highlighter;
  if (highlighter) highlighter->setDocument(document());
}

// The highlighter also reports its formatting as a change of the contents: only a change of
// the text is an edit. Text set from code (setPlainText, clear) empties the undo history,
// which no edit, undo or redo does.
void TVexaEditor::OnContentsChanged() {
  if (fSettingText) return;
  QString now = Text();
  if (now == fLastText) return;
  fLastText = std::move(now);
  if (!document()->isUndoAvailable() && !document()->isRedoAvailable()) return;
  emit Changed();
}

QColor TVexaEditor::Resolve(vmt_color::TColor c) const { return vmt_color::Resolve(c); }

void TVexaEditor::SetColor(vmt_color::TColor c) {
  fColor = c;
  ApplyColors();
}

void TVexaEditor::SetActiveLineColor(vmt_color::TColor c) {
  fActiveLineColor = c;
  UpdateActiveLine();
}

void TVexaEditor::SetSelectedColors(vmt_color::TColor background, vmt_color::TColor foreground) {
  fSelectedBackground = background;
  fSelectedForeground = foreground;
  ApplyColors();
}

void TVexaEditor::ApplyColors() {
  QPalette p = palette();
  const QColor base = Resolve(fColor);
  if (base.isValid()) p.setColor(QPalette::Base, base);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    const QColor selBack = Resolve(fSelectedBackground), selText = Resolve(fSelectedForeground);
    if (selBack.isValid()) p.setColor(g, QPalette::Highlight, selBack);
    if (selText.isValid()) p.setColor(g, QPalette::HighlightedText, selText);
  }
  setPalette(p);
  UpdateActiveLine();
  fGutter->update();
}

void TVexaEditor::changeEvent(QEvent* e) {
  QPlainTextEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    UpdateGutterWidth();
    UpdateTabStops();
    if (fCompletion) fCompletion->SetFont(font());
  }
}

void TVexaEditor::UpdateActiveLine() {
  QList<QTextEdit::ExtraSelection> selections;
  const QColor c = Resolve(fActiveLineColor);
  if (c.isValid()) {
    QTextEdit::ExtraSelection line;
    line.format.setBackground(c);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    selections.append(line);
  }
  setExtraSelections(selections);
}

int TVexaEditor::GutterWidth() const {
  int digits = 1;
  for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits) + 8;
}

void TVexaEditor::UpdateGutterWidth() { setViewportMargins(GutterWidth(), 0, 0, 0); }

void TVexaEditor::UpdateGutter(const QRect& rect, int dy) {
  if (dy) fGutter->scroll(0, dy);
  else fGutter->update(0, rect.y(), fGutter->width(), rect.height());
  if (rect.contains(viewport()->rect())) UpdateGutterWidth();
}

void TVexaEditor::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  const QRect cr = contentsRect();
  fGutter->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

void TVexaEditor::PaintGutter(QPaintEvent* e) {
  QPainter painter(fGutter);
  const QPalette p = QApplication::palette();
  painter.fillRect(e->rect(), p.color(QPalette::Button));
  painter.setPen(p.color(QPalette::Mid));
  painter.drawLine(fGutter->width() - 1, e->rect().top(), fGutter->width() - 1, e->rect().bottom());
  painter.setPen(p.color(QPalette::ButtonText));
  painter.setFont(font());
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= e->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible() && top + height >= e->rect().top())
      painter.drawText(0, top, fGutter->width() - 8, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    block = block.next();
    top += height;
  }
}

int TVexaEditor::CaretX() const { return textCursor().positionInBlock() + 1; }
int TVexaEditor::CaretY() const { return textCursor().blockNumber() + 1; }

void TVexaEditor::SetCaretY(int line) {
  const int column = textCursor().positionInBlock();
  const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, blockCount()) - 1);
  QTextCursor c(block);
  c.setPosition(block.position() + std::min(column, block.length() - 1));
  setTextCursor(c);
  ensureCursorVisible();
}

QString TVexaEditor::LineText() const { return textCursor().block().text(); }

void TVexaEditor::ReplaceSelection(const QString& text) {
  QTextCursor c = textCursor();
  // Lines that take the place of selected ones keep the selection's breaks; further lines are new.
  const int firstLine = document()->findBlock(c.selectionStart()).blockNumber();
  const int lastLine = document()->findBlock(c.selectionEnd()).blockNumber();
  QList<QVariant> kept;
  for (int line = firstLine + 1; line <= lastLine; ++line) kept << KeptBreak(document()->findBlockByNumber(line));
  c.beginEditBlock();
  c.insertText(AnsiSafeText(text), NewBreakFormat(c));
  QTextBlock block = document()->findBlockByNumber(firstLine + 1);
  for (qsizetype i = 0; i < kept.size() && block.isValid() && block.blockNumber() <= c.blockNumber(); ++i, block = block.next())
    if (kept[i].isValid()) SetKeptBreak(block, kept[i]);
  c.endEditBlock();
  setTextCursor(c);
}

void TVexaEditor::ExecuteCommand(EditorCommand command, QChar ch) {
  QTextCursor c = textCursor();
  switch (command) {
    case ecChar: c.insertText(AnsiSafeText(QString(ch))); break;
    case ecLeft:
      if (!c.atBlockStart()) c.movePosition(QTextCursor::Left);
      break;
    case ecRight:  // the caret stays on its line
      if (!c.atBlockEnd()) c.movePosition(QTextCursor::Right);
      break;
    case ecDeleteLastChar: c.deletePreviousChar(); break;
    case ecDeleteChar: c.deleteChar(); break;
  }
  setTextCursor(c);
}

void TVexaEditor::keyPressEvent(QKeyEvent* e) {
  if (fCompletion && fCompletion->IsShown() && fCompletion->HandleKey(e)) return;
  // Shift+Enter too: a line separator inside a line would be saved as '?'.
  if (!isReadOnly() && (e == QKeySequence::InsertParagraphSeparator || e == QKeySequence::InsertLineSeparator)) {
    QTextCursor c = textCursor();
    c.insertBlock(c.blockFormat(), NewBreakFormat(c));
    setTextCursor(c);
    ensureCursorVisible();
    return;
  }
  const QString text = e->text();
  if (!text.isEmpty() && AnsiSafeText(text) != text) {
    QKeyEvent safe(e->type(), e->key(), e->modifiers(), AnsiSafeText(text), e->isAutoRepeat(), e->count());
    QPlainTextEdit::keyPressEvent(&safe);
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void TVexaEditor::inputMethodEvent(QInputMethodEvent* e) {
  if (AnsiSafeText(e->commitString()) == e->commitString()) {
    QPlainTextEdit::inputMethodEvent(e);
    return;
  }
  QInputMethodEvent safe(e->preeditString(), e->attributes());
  safe.setCommitString(AnsiSafeText(e->commitString()), e->replacementStart(), e->replacementLength());
  QPlainTextEdit::inputMethodEvent(&safe);
}

bool TVexaEditor::canInsertFromMimeData(const QMimeData* source) const {
  return source && source->hasText() && !source->hasUrls();
}

void TVexaEditor::insertFromMimeData(const QMimeData* source) {
  if (!canInsertFromMimeData(source)) return;
  QTextCursor c = textCursor();
  c.insertText(AnsiSafeText(source->text()), NewBreakFormat(c));
  setTextCursor(c);
}
