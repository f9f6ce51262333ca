// The texture information windows: the control panel that steps the open texture through
// its frames, faces, slices and mipmap levels and plays it, the properties window that
// describes it, and the About window. They read and write the shared texture record and call
// the viewer through the main window; they own no texture.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "panel_logic.h"
#include "vtf_state.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTimer;
class SkinImage;
class SkinImageButton;

// ---- Control panel

// What the control panel drives: the texture record and the viewer's decode, reset-view,
// play and stop. The program's are the shared record and the main window's operations.
class TextureControls {
 public:
  virtual ~TextureControls() = default;
  virtual TVTFState& state() = 0;
  virtual void decode() = 0;
  virtual void resetView() = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
};
TextureControls& MainWindowControls();

// A tool window of the main window, kept above it by the window manager. Its close box only
// hides it.
class TWin_ControlPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit TWin_ControlPanel(TextureControls* controls = nullptr);

  // Writes the four counters from the texture record.
  void UpdateCounters();

  // The buttons in their table order: "-" and "+" of the frame, face, slice and mipmap rows
  // (tags 1 to 8), then "Play" and "Stop".
  std::array<SkinImageButton*, 10> VexaButtons{};
  // Frame, face, slice and mipmap counters.
  std::array<QLabel*, 4> VexaCaptions{};
  QTimer* Button_Timer = nullptr;
  const infowin::AutoRepeat& Repeat() const { return repeat_; }

  // The mouse handlers, also called by the window itself.
  void StepButtonDown(SkinImageButton* button, Qt::MouseButton mouse);
  void StepButtonUp(SkinImageButton* button, Qt::MouseButton mouse);
  void PlayStopButtonDown(SkinImageButton* button, Qt::MouseButton mouse);
  void PlayStopButtonUp(SkinImageButton* button, Qt::MouseButton mouse);
  void Button_TimerTimer();
  // Makes the panel a tool window of the main window (when there is one).
  void AttachToMainWindow();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(int tag);
  void placeOnScreen();

  TextureControls& controls_;
  infowin::AutoRepeat repeat_;
  // No position was ever stored: the first show centres the panel on the main window.
  bool unplaced_ = true;
};

inline TWin_ControlPanel* Win_ControlPanel = nullptr;

// Writes the control panel's counters (the viewer calls it after each decode).
void ControlPanel_UpdateCounters();

// ---- Properties window

// The flags as last read and the resource report as last built (kept between shows).
inline uint32_t ImageFlags = 0;
inline QStringList ResourceLines;

// The left column's width of the resource table: the widest name part, in the main window's
// font (the window's own when there is none), plus 25.
int VP_NameColumnWidth();

class TWin_Properties final : public QDialog {
  Q_OBJECT
 public:
  TWin_Properties();

  // Fills the four pages from the texture library and the texture record.
  void VP_GetInfo();
  void VP_FlagsUpdateImage();
  void VP_ResourcesUpdateImage();
  // The resource table's menu opening and its "Copy information".
  void PM_RESDyspPopup();
  void PMI_01Click();

  QTabWidget* VexaPC1 = nullptr;
  // The General page's edits in the order of its rows, Name to Reflectivity.
  std::array<QLineEdit*, 14> GeneralEdits{};
  // The Thumbnail page: width, height and format, and the images of 16, 32, 48 and 64 pixels.
  QLineEdit* VexaEdit001 = nullptr;
  QLineEdit* VexaEdit002 = nullptr;
  QLineEdit* VexaEdit003 = nullptr;
  std::array<SkinImage*, 4> VexaImgs{};
  QScrollArea* VexaScrollBar1 = nullptr;
  SkinImage* VexaFlagsPrinter = nullptr;
  QScrollArea* VexaScrollBar = nullptr;
  SkinImage* VexaResourcePrinter = nullptr;
  QMenu* PM_RESDysp = nullptr;
  QAction* PMI_01 = nullptr;

  // The text every field holds before it is filled.
  static constexpr char kUnfilled[] = "< - >";

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void clearPages();
  void fillGeneral();
  void fillThumbnail();
  void fillResources();
};

inline TWin_Properties* Win_Properties = nullptr;

// ---- About window

class TWindow_About final : public QDialog {
  Q_OBJECT
 public:
  TWindow_About();

  static constexpr char kAuthorLine[] = "Author: Morvane Developers";
  static constexpr char kMailAddress[] = "dev@morvane.invalid";

  SkinImage* Vexalogo = nullptr;
  QLabel* VexaLab01 = nullptr;
  QLabel* VexaLab02 = nullptr;
  QLabel* VexaLab03 = nullptr;
  SkinImageButton* VexaButton01 = nullptr;  // the mail button
  SkinImageButton* VexaButton02 = nullptr;  // "Ok"

  // Opens the mail link; the desktop's URL handler unless a test puts its own.
  std::function<bool(const QUrl&)> OpenUrl;

  void VexaButton01Click();
  void VexaButton02Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

inline TWindow_About* Window_About = nullptr;
