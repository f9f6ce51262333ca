// The settings window: the browser, view, background and animation settings, the material
// editor's colours, styles and font with a live preview, and the file associations. Edits stay
// in the window until Ok, which sets the options, the main window's controls and the editor
// appearance file, and starts the program again with the association switches when needed.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "colour.h"

class QCheckBox;
class QFrame;
class QTabWidget;
class SkinImage;
class SkinImageButton;
class TSynVMTSyn;
class TVexaEditor;

// A rectangle drawn with a pen and a brush (Shape component); reports the mouse.
class TVexaShape : public QWidget {
  Q_OBJECT
 public:
  explicit TVexaShape(QWidget* parent = nullptr);
  TColor Pen = clWindowFrame;
  TColor Brush = clWindow;
  bool HasPen = true;
  int Tag = 0;
  void SetBrush(TColor c) { Brush = c; update(); }
  void SetPen(TColor c) { Pen = c; update(); }

 signals:
  void mousePressed(Qt::MouseButton button);
  void mouseMoved();
  void mouseReleased(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label that reports the mouse and carries a Tag.
class TVexaLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TVexaLabel(const QString& text, QWidget* parent = nullptr);
  int Tag = 0;

 signals:
  void mousePressed(Qt::MouseButton button);
  void mouseMoved();
  void mouseReleased(Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The owner-drawn list of the editor page: a left click on a row, also the one already
// selected, and a move by key are reported as a click.
class TVexaList : public QListWidget {
  Q_OBJECT
 public:
  explicit TVexaList(QWidget* parent = nullptr);
 signals:
  void rowClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class TWin_Configurations : public QDialog {
  Q_OBJECT
 public:
  TWin_Configurations();
  ~TWin_Configurations() override;

  // ---- handlers
  void FormShow();
  void VexaPC1Change();
  void VexaButton01MouseDown(SkinImageButton* button, Qt::MouseButton mouse);
  void VexaButton01MouseUp(SkinImageButton* button, Qt::MouseButton mouse);
  void VexaButton02Click();  // Ok
  void VexaButton01Click();  // Cancel
  void VexaButton03Click();  // Default
  void VexaList01Click();
  void VexaCheckBox01MouseUp();
  void VexaColorBoxMouseDown();
  void VexaColorBoxAMouseDown();
  void VexaColorBox001MouseDown();
  void VexaCaretMouseDown(Qt::MouseButton mouse);
  void VexaCaretMouseMove();
  void VexaCaretMouseUp(Qt::MouseButton mouse);
  void VexaCaption001MouseDown(TVexaLabel* label, Qt::MouseButton mouse);
  void VexaCaption001MouseMove(TVexaLabel* label);
  void VexaCaption001MouseUp(TVexaLabel* label, Qt::MouseButton mouse);

  // The switch text Ok hands the second run ("" when no association changed).
  QString AssociationSwitchText() const;

  // ---- components
  QTabWidget* VexaPC1 = nullptr;
  QWidget* VexaTab01 = nullptr;
  QWidget* VexaTab02 = nullptr;
  QWidget* VexaTab03 = nullptr;
  QLabel* VexaLabel01 = nullptr;
  QLabel* VexaLabel02 = nullptr;
  QLabel* VexaLabel03 = nullptr;
  QLabel* VexaLabel05 = nullptr;
  QCheckBox* VexaCheckBox001 = nullptr;  // Visible
  QCheckBox* VexaCheckBox003 = nullptr;  // Vmt files
  QCheckBox* VexaCheckBox004 = nullptr;  // Icons
  QCheckBox* VexaCheckBox005 = nullptr;  // Overview
  QCheckBox* VexaCheckBox002 = nullptr;  // Smoothing
  TVexaShape* VexaColorBox001 = nullptr;
  TVexaLabel* VexaLabel04 = nullptr;
  std::array<TVexaLabel*, 7> VexaCaptions{};  // VexaCaption001 to VexaCaption007
  TVexaShape* VexaLine01 = nullptr;
  TVexaShape* VexaCaret = nullptr;
  QWidget* VexaPanel01 = nullptr;
  TVexaList* VexaList01 = nullptr;
  SkinImage* VexaImg01 = nullptr;
  QCheckBox* VexaCheckBox01 = nullptr;  // Bold
  QCheckBox* VexaCheckBox02 = nullptr;  // Italic
  QCheckBox* VexaCheckBox03 = nullptr;  // Underline
  TVexaShape* VexaColorBox = nullptr;
  TVexaLabel* VexaCaption01 = nullptr;
  TVexaShape* VexaColorBoxA = nullptr;
  TVexaLabel* VexaCaption02 = nullptr;
  QFrame* VexaBevel = nullptr;
  TVexaEditor* VexaEditor = nullptr;
  QCheckBox* VexaCheckBox006 = nullptr;  // .vtf
  QCheckBox* VexaCheckBox007 = nullptr;  // .vmt
  QWidget* VexaBottomPanel = nullptr;
  SkinImage* VexaBottomBackground = nullptr;
  SkinImageButton* VexaButton02 = nullptr;  // Ok, Tag 1
  SkinImageButton* VexaButton01 = nullptr;  // Cancel, Tag 2
  SkinImageButton* VexaButton03 = nullptr;  // Default, Tag 3

  static constexpr std::array<int, 7> kFrameRates{20, 50, 100, 150, 200, 300, 500};

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A bottom button in a look, with the focus frame while it has the keyboard.
  void paintButton(SkinImageButton* button, uint8_t state);
  void buildGeneralPage();
  void buildEditorPage();
  void buildAssociationsPage();
  void buildBottomPanel();
  // The attribute index the selected row edits, or -1.
  int selectedAttribute() const;
  void placeEditorPage();
  void addCheckBox(QCheckBox*& box, QWidget* page, const char* name, const char* text, int x, int y);
  TVexaShape* addBox(QWidget* page, const char* name, int x, int y);
  void setStyleBoxes(bool enabled, uint8_t style);
  bool styleBoxesFromCode_ = false;
};

inline TWin_Configurations* Win_Configurations = nullptr;

// The highlighter of the preview, holding the edited attributes, and the one that keeps the
// defaults; both live as long as the window.
inline TSynVMTSyn* PreviewHighlighter = nullptr;
inline TSynVMTSyn* DefaultHighlighter = nullptr;
// -1 until the Associations page is entered after a show; then whether the type was associated.
inline int32_t VtfAssociationState = -1;
inline int32_t VmtAssociationState = -1;

// The frame-time slider.
void SetFrameRateCaret(int32_t frameRate);
int32_t GetFrameRateFromCaret();
void SnapFrameRateCaret(int32_t x);

// The switch text for the two association states and their boxes.
QString AssociationSwitchText(int32_t vtfState, bool vtfTicked, int32_t vmtState, bool vmtTicked);

// ---- seams: the dialogs and the second run, replaced by tests
// The colour dialog on `initial`; nothing when cancelled.
using ChooseColorFunc = std::function<std::optional<QColor>(const QColor& initial, QWidget* owner)>;
// The font dialog on `initial`; nothing when cancelled.
using ChooseFontFunc = std::function<std::optional<QFont>(const QFont& initial, QWidget* owner)>;
// Starts the program with the arguments; false when it could not be started.
using StartProgramFunc = std::function<bool(const QString& program, const QStringList& args, const QString& folder)>;
void SetConfigurationDialogs(ChooseColorFunc color, ChooseFontFunc font);
void SetStartProgram(StartProgramFunc start);
