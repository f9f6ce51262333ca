// The completion popup of the material editor: the proposal component TSynCompletionProposal and
// its popup form, a list of keyword names beside the caret drawn in the colours of their token
// kinds with their descriptions, and the check that the editor's change event runs.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "vmt_keywords.h"

class QScrollBar;
class TVexaEditor;

// '"' when the word being typed began right after a double quote, '+' otherwise; #0 until the
// first check.
extern char CompletionQuoteChar;

enum CompletionOption : unsigned {
  scoLimitToMatchedText = 1,
  scoEndCharCompletion = 2,
  scoConsiderWordBreakChars = 4,
  scoCompleteWithTab = 8,
  scoCompleteWithEnter = 16,
};

class TSynBaseCompletionProposalForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSynBaseCompletionProposalForm(QWidget* parent = nullptr);

  void KeyDown(int key, Qt::KeyboardModifiers shift);
  bool CanResize(int& newWidth, int& newHeight);
  void CancelPopup();
  bool IsShown() const { return isVisible(); }

  // The entries that match the current string, and the selected one.
  std::vector<std::string> AssignedList;
  int Position = 0;
  int ScrollPosition = 0;
  QString CurrentString;
  int NbLinesInWindow = 8;
  int ItemHeight = 15;
  int Margin = 5;
  int TitleHeight = 0;
  unsigned Options = 0;
  TVexaEditor* CurrentEditor = nullptr;
  std::function<void()> OnCancel;
  std::function<void()> OnValidate;
  std::function<void()> OnCurrentStringChanged;

  int FrameWidth() const;
  int ScrollBarWidth() const;
  void SetPosition(int index);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ResetCanvas(class QPainter& canvas) const;
  void SyncScrollBar();
  bool EditorCharAtCaretBreaks() const;
  QScrollBar* fScrollBar;
};

class TSynCompletionProposal : public QObject {
  Q_OBJECT
 public:
  explicit TSynCompletionProposal(QObject* parent = nullptr);
  ~TSynCompletionProposal() override;

  void SetEditor(TVexaEditor* editor);
  TVexaEditor* Editor() const { return fEditor; }

  // Opens the popup at the caret on the word before it; stays closed when nothing matches.
  void ActivateCompletion();
  void CancelCompletion();
  bool IsShown() const;
  bool Validating() const { return fValidating; }
  // Keys of the editor while the popup is shown; true when consumed.
  bool HandleKey(class QKeyEvent* e);

  void SetFont(const QFont& font);
  QFont Font() const { return fFont; }
  bool IsWordBreakChar(QChar c) const;

  TSynBaseCompletionProposalForm* Form() const { return fForm; }

  const KeywordList* ItemList = &CompletionItemList;
  unsigned Options = scoLimitToMatchedText | scoEndCharCompletion | scoConsiderWordBreakChars | scoCompleteWithTab |
                     scoCompleteWithEnter;
  QString EndOfTokenChr = QStringLiteral("()[].");
  int Width = 340;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString WordBeforeCaret() const;
  void Filter();
  void Validate();
  void PlaceForm();

  TVexaEditor* fEditor = nullptr;
  TSynBaseCompletionProposalForm* fForm;
  QFont fFont;
  bool fValidating = false;
};

// The completion part of the editor's change event: opens or closes the popup for the
// caret's line. The caller has already marked the document modified.
void CompletionOnEditorChange(TVexaEditor& editor, TSynCompletionProposal& completion, bool autoCompletion);
