#include "vmt_completion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>

#include <algorithm>

#include "vmt_ansi.h"
#include "vmt_codec.h"
#include "vmt_editor.h"
#include "vmt_highlighter.h"

char CompletionQuoteChar = 0;

namespace {

// The highlighter base's word-break characters.
const QString kWordBreakChars = QStringLiteral("!\"'()*+,-./:;=?[\\]^{|}");

enum VirtualKey {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35,
  VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_DELETE = 46
};

int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

bool IsStop(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"'; }

int AttributeOfEntry(const std::string& entry) {
  if (!entry.empty() && entry[0] == '$') return attrKey;
  if (!entry.empty() && entry[0] == '%') return attrParametre;
  switch (KeywordKind(entry)) {
    case 4: return attrKey;
    case 5: return attrParametre;
    case 6: return attrHeader;
    default: return attrText;
  }
}

}  // namespace

// ---- the popup form ----

TSynBaseCompletionProposalForm::TSynBaseCompletionProposalForm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), fScrollBar(new QScrollBar(Qt::Vertical, this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  fScrollBar->setFocusPolicy(Qt::NoFocus);
  connect(fScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
    ScrollPosition = v;
    update();
  });
}

int TSynBaseCompletionProposalForm::FrameWidth() const { return 2; }
int TSynBaseCompletionProposalForm::ScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

bool TSynBaseCompletionProposalForm::CanResize(int& newWidth, int& newHeight) {
  NbLinesInWindow = 8;
  newHeight = NbLinesInWindow * ItemHeight + TitleHeight + 2 * FrameWidth();
  if (newWidth - 2 * FrameWidth() < ScrollBarWidth()) newWidth = ScrollBarWidth() + 2 * FrameWidth();
  return true;
}

void TSynBaseCompletionProposalForm::resizeEvent(QResizeEvent*) {
  const int fw = FrameWidth();
  fScrollBar->setGeometry(width() - fw - ScrollBarWidth(), fw + TitleHeight, ScrollBarWidth(),
                          height() - 2 * fw - TitleHeight);
  SyncScrollBar();
}

void TSynBaseCompletionProposalForm::SyncScrollBar() {
  const int count = static_cast<int>(AssignedList.size());
  fScrollBar->setRange(0, std::max(0, count - NbLinesInWindow));
  fScrollBar->setPageStep(NbLinesInWindow);
  fScrollBar->setValue(ScrollPosition);
}

void TSynBaseCompletionProposalForm::SetPosition(int index) {
  const int count = static_cast<int>(AssignedList.size());
  Position = count ? std::clamp(index, 0, count - 1) : 0;
  if (Position < ScrollPosition) ScrollPosition = Position;
  if (Position >= ScrollPosition + NbLinesInWindow) ScrollPosition = Position - NbLinesInWindow + 1;
  ScrollPosition = std::clamp(ScrollPosition, 0, std::max(0, count - NbLinesInWindow));
  SyncScrollBar();
  update();
}

void TSynBaseCompletionProposalForm::CancelPopup() {
  if (OnCancel) OnCancel();
}

bool TSynBaseCompletionProposalForm::EditorCharAtCaretBreaks() const {
  const QString line = CurrentEditor->LineText();
  const int col = CurrentEditor->CaretX() - 1;
  const QChar c = col < line.size() ? line[col] : QLatin1Char(' ');
  return c == QLatin1Char('\t') || c == QLatin1Char(' ') || kWordBreakChars.contains(c);
}

void TSynBaseCompletionProposalForm::KeyDown(int key, Qt::KeyboardModifiers shift) {
  auto exec = [this](EditorCommand command, QChar c = QChar()) {
    if (CurrentEditor) CurrentEditor->ExecuteCommand(command, c);
  };
  auto setCurrent = [this](const QString& s) {
    CurrentString = s;
    if (OnCurrentStringChanged) OnCurrentStringChanged();
  };
  const int count = static_cast<int>(AssignedList.size());
  switch (key) {
    case VK_RETURN:
    case VK_TAB: {
      if ((Options & scoCompleteWithEnter) && OnValidate) OnValidate();
      if (!CurrentEditor) break;
      const QString line = CurrentEditor->LineText();
      const int col = CurrentEditor->CaretX() - 1;
      if (EditorCharAtCaretBreaks()) CancelPopup();
      else setCurrent(CurrentString + line[col]);
      if (CompletionQuoteChar == '"') exec(ecChar, QLatin1Char('"'));
      exec(ecRight);
      break;
    }
    case VK_ESCAPE: CancelPopup(); break;
    case VK_LEFT:
      if (!CurrentString.isEmpty()) {
        setCurrent(CurrentString.left(CurrentString.size() - 1));
        exec(ecLeft);
      } else {
        exec(ecLeft);
        CancelPopup();
      }
      break;
    case VK_RIGHT:
      if (!CurrentEditor) break;
      if (EditorCharAtCaretBreaks()) CancelPopup();
      else setCurrent(CurrentString + CurrentEditor->LineText()[CurrentEditor->CaretX() - 1]);
      exec(ecRight);
      break;
    case VK_PRIOR: SetPosition(Position - NbLinesInWindow); break;
    case VK_NEXT: SetPosition(Position + NbLinesInWindow); break;
    case VK_HOME: SetPosition(0); break;
    case VK_END: SetPosition(count - 1); break;
    case VK_UP: SetPosition(shift & Qt::ControlModifier ? 0 : Position - 1); break;
    case VK_DOWN: SetPosition(shift & Qt::ControlModifier ? count - 1 : Position + 1); break;
    case VK_BACK:
      if (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) break;
      if (!CurrentString.isEmpty()) {
        setCurrent(CurrentString.left(CurrentString.size() - 1));
        exec(ecDeleteLastChar);
      } else {
        exec(ecDeleteLastChar);
        CancelPopup();
      }
      break;
    case VK_DELETE: exec(ecDeleteChar); break;
    default: break;
  }
  update();
}

void TSynBaseCompletionProposalForm::ResetCanvas(QPainter& canvas) const {
  const QColor back = CurrentEditor ? CurrentEditor->Resolve(CurrentEditor->Color()) : palette().color(QPalette::Base);
  canvas.setPen(back);
  canvas.setBrush(back);
  canvas.setFont(font());
}

void TSynBaseCompletionProposalForm::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const int fw = FrameWidth();
  canvas.fillRect(rect(), palette().color(QPalette::Mid));
  canvas.translate(fw, fw + TitleHeight);
  const int listWidth = width() - 2 * fw - ScrollBarWidth();
  const int listHeight = height() - 2 * fw - TitleHeight;
  ResetCanvas(canvas);
  canvas.fillRect(0, 0, listWidth, listHeight, canvas.brush());

  const TSynVMTSyn* highlighter = CurrentEditor ? CurrentEditor->Highlighter() : nullptr;
  const QColor editorText = CurrentEditor ? CurrentEditor->palette().color(QPalette::Text) : palette().color(QPalette::Text);
  const QColor selBack = CurrentEditor ? CurrentEditor->Resolve(CurrentEditor->SelectedBackground())
                                       : palette().color(QPalette::Highlight);
  const QColor selText = CurrentEditor ? CurrentEditor->Resolve(CurrentEditor->SelectedForeground())
                                       : palette().color(QPalette::HighlightedText);
  auto attributeColour = [&](int index) {
    const TSynHighlighterAttributes* a = highlighter ? highlighter->GetAttribute(index) : nullptr;
    const QColor c = a && CurrentEditor ? CurrentEditor->Resolve(a->Foreground) : QColor();
    return c.isValid() ? c : editorText;
  };

  const int count = static_cast<int>(AssignedList.size());
  const int rows = std::min(NbLinesInWindow, count - ScrollPosition);
  QColor fontColour = editorText;
  for (int i = 0; i < rows; ++i) {
    const int index = ScrollPosition + i;
    const std::string& entry = AssignedList[index];
    const int top = i * ItemHeight;
    const bool selected = index == Position;
    if (selected) {
      canvas.setPen(selBack);
      canvas.setBrush(selBack);
      canvas.fillRect(0, top, listWidth, ItemHeight, selBack);
      canvas.setPen(selText);
      fontColour = selText;
    }
    const bool onSelection = canvas.brush().color() == selBack;
    if (!onSelection) fontColour = attributeColour(AttributeOfEntry(entry));
    const QString text = TextFromAnsi(entry);
    canvas.setPen(fontColour);
    canvas.setFont(font());
    canvas.drawText(QRect(Margin, top, listWidth - Margin, ItemHeight), Qt::AlignLeft | Qt::AlignTop, text);

    std::string description;
    if (FindKeywordDescription(entry, description)) {
      const int x = Margin + QFontMetrics(font()).horizontalAdvance(text) + 4;
      if (!onSelection) fontColour = attributeColour(attrText);
      QFont plain = font();
      plain.setBold(false);
      plain.setItalic(false);
      plain.setUnderline(false);
      plain.setStrikeOut(false);
      canvas.setFont(plain);
      canvas.setPen(fontColour);
      canvas.drawText(QRect(x, top, std::max(0, listWidth - x), ItemHeight), Qt::AlignLeft | Qt::AlignTop,
                      QLatin1Char('(') + TextFromAnsi(description) + QLatin1Char(')'));
    }
    if (selected) ResetCanvas(canvas);
  }
}

void TSynBaseCompletionProposalForm::mousePressEvent(QMouseEvent* e) {
  const int row = (qRound(e->position().y()) - FrameWidth() - TitleHeight) / std::max(1, ItemHeight);
  if (row >= 0 && row < NbLinesInWindow) SetPosition(ScrollPosition + row);
}

void TSynBaseCompletionProposalForm::mouseDoubleClickEvent(QMouseEvent* e) {
  mousePressEvent(e);
  if (OnValidate) OnValidate();
}

void TSynBaseCompletionProposalForm::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y() / 120;
  ScrollPosition = std::clamp(ScrollPosition - steps, 0, std::max(0, static_cast<int>(AssignedList.size()) - NbLinesInWindow));
  SyncScrollBar();
  update();
}

// Where the window system gives the keyboard to the window under the pointer, the popup's keys
// still belong to the editor.
void TSynBaseCompletionProposalForm::keyPressEvent(QKeyEvent* e) {
  if (CurrentEditor) QCoreApplication::sendEvent(CurrentEditor, e);
}

// ---- the component ----

TSynCompletionProposal::TSynCompletionProposal(QObject* parent)
    : QObject(parent), fForm(new TSynBaseCompletionProposalForm(nullptr)) {
  fForm->Options = Options;
  fForm->OnCancel = [this] { CancelCompletion(); };
  fForm->OnValidate = [this] { Validate(); };
  fForm->OnCurrentStringChanged = [this] {
    Filter();
    if (fForm->AssignedList.empty() && fForm->isVisible()) CancelCompletion();
  };
}

TSynCompletionProposal::~TSynCompletionProposal() { delete fForm; }

void TSynCompletionProposal::SetEditor(TVexaEditor* editor) {
  if (fEditor) {
    fEditor->removeEventFilter(this);
    fEditor->viewport()->removeEventFilter(this);
    fEditor->window()->removeEventFilter(this);
  }
  fEditor = editor;
  fForm->CurrentEditor = editor;
  if (editor) {
    editor->SetCompletion(this);
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    editor->window()->installEventFilter(this);
    SetFont(editor->font());
  }
}

// The popup belongs to the caret: it goes when the user clicks into the text, the editor is
// hidden, its window moves or another control takes the focus. It stands above every window
// while shown, so it goes too when the editor's window stops being the active one: it never
// stays over another program's window.
bool TSynCompletionProposal::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
    case QEvent::Move:
      CancelCompletion();
      break;
    case QEvent::WindowDeactivate:
      // Some window systems give the keyboard to the window under the pointer: the popup itself.
      if (QApplication::activeWindow() != fForm) CancelCompletion();
      break;
    case QEvent::FocusOut:
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
          static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        CancelCompletion();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TSynCompletionProposal::SetFont(const QFont& font) {
  fFont = font;
  fForm->setFont(font);
  fForm->ItemHeight = std::max(15, QFontMetrics(font).height());
  if (fForm->isVisible()) PlaceForm();
}

bool TSynCompletionProposal::IsShown() const { return fForm->IsShown(); }

bool TSynCompletionProposal::IsWordBreakChar(QChar c) const {
  return kWordBreakChars.contains(c) || EndOfTokenChr.contains(c);
}

QString TSynCompletionProposal::WordBeforeCaret() const {
  if (!fEditor) return QString();
  const QString line = fEditor->LineText();
  int start = std::min(static_cast<int>(line.size()), fEditor->CaretX() - 1);
  const int end = start;
  while (start > 0 && line[start - 1] > QLatin1Char(' ') && !IsWordBreakChar(line[start - 1])) --start;
  return line.mid(start, end - start);
}

void TSynCompletionProposal::Filter() {
  const std::string word = vmt_ansi::LowerCase(AnsiFromText(fForm->CurrentString));
  std::vector<std::string>& list = fForm->AssignedList;
  list.clear();
  if (ItemList) {
    for (const std::string& item : *ItemList)
      if (vmt_ansi::LowerCase(item).starts_with(word)) list.push_back(item);
    // No entry begins with the word: offer those that hold it, as the opening check does.
    if (list.empty())
      for (const std::string& item : *ItemList)
        if (vmt_ansi::LowerCase(item).find(word) != std::string::npos) list.push_back(item);
  }
  fForm->Position = 0;
  fForm->ScrollPosition = 0;
  fForm->SetPosition(0);
}

void TSynCompletionProposal::PlaceForm() {
  int w = Width, h = 0;
  fForm->CanResize(w, h);
  fForm->resize(w, h);
  const QRect caret = fEditor->cursorRect();
  QPoint at = fEditor->viewport()->mapToGlobal(caret.bottomLeft());
  if (const QScreen* screen = fEditor->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.y() + h > area.bottom()) at.setY(fEditor->viewport()->mapToGlobal(caret.topLeft()).y() - h);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - w)));
  }
  fForm->move(at);
}

void TSynCompletionProposal::ActivateCompletion() {
  if (!fEditor) return;
  fForm->Options = Options;
  fForm->CurrentString = WordBeforeCaret();
  Filter();
  if (fForm->AssignedList.empty()) return;
  PlaceForm();
  fForm->show();
  fForm->raise();
}

void TSynCompletionProposal::CancelCompletion() {
  if (!fForm->isVisible()) return;
  fForm->hide();
  if (fEditor) fEditor->setFocus();
}

void TSynCompletionProposal::Validate() {
  if (!fEditor) return;
  const std::vector<std::string>& list = fForm->AssignedList;
  if (fForm->Position >= 0 && fForm->Position < static_cast<int>(list.size())) {
    fValidating = true;
    const int length = static_cast<int>(WordBeforeCaret().size());
    QTextCursor c = fEditor->textCursor();
    c.beginEditBlock();
    c.clearSelection();
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, length);
    c.insertText(TextFromAnsi(list[fForm->Position]));
    c.endEditBlock();
    fEditor->setTextCursor(c);
    fValidating = false;
  }
  CancelCompletion();
}

bool TSynCompletionProposal::HandleKey(QKeyEvent* e) {
  if (const int vk = VirtualKeyOf(e->key())) {
    fForm->KeyDown(vk, e->modifiers());
    return true;
  }
  const QString text = e->text();
  if (text.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  const QChar c = text[0];
  if (c >= QLatin1Char(' ') && c <= QLatin1Char('z')) {
    if ((Options & scoEndCharCompletion) && IsWordBreakChar(c)) Validate();
    fForm->CurrentString += c;
    if (fForm->isVisible()) {
      Filter();
      if (fForm->AssignedList.empty()) CancelCompletion();
    }
    return false;  // the editor types it
  }
  fEditor->ExecuteCommand(ecChar, c);
  CancelCompletion();
  return true;
}

void CompletionOnEditorChange(TVexaEditor& editor, TSynCompletionProposal& completion, bool autoCompletion) {
  if (!autoCompletion) return;
  try {
    const std::string line = vmt_ansi::LowerCase(AnsiFromText(editor.LineText()));
    if (vmt_ansi::TrimControls(line).empty()) {
      if (completion.IsShown()) completion.CancelCompletion();
      return;
    }
    const int caret = std::min(editor.CaretX() - 1, static_cast<int>(line.size()));
    int i = caret - 1;
    while (i >= 0 && !IsStop(static_cast<uint8_t>(line[i]))) --i;
    const int n = caret - 1 - i;
    CompletionQuoteChar = i >= 0 && line[i] == '"' ? '"' : '+';
    if (n == 0) completion.CancelCompletion();
    if (n < 3 || completion.IsShown() || completion.Validating()) return;
    const std::string word(vmt_ansi::TrimControls(std::string_view(line).substr(i + 1, n)));
    if (!completion.ItemList) return;
    for (const std::string& item : *completion.ItemList) {
      if (vmt_ansi::LowerCase(item).find(word) != std::string::npos) {
        completion.ActivateCompletion();
        return;
      }
    }
  } catch (...) {
  }
}
