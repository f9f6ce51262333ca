// The main window: its start-up and shutdown, layout, menus, command dispatcher, keys, drops
// and the module-level state the other windows share.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <cstdint>

#include "options.h"

class QListWidget;
class QOpenGLWidget;
class QPlainTextEdit;
class QTimer;
class TMenuBarButton;
class SkinImage;
class TSplitterBar;

// Set while the browser lists after a double click or a dropped folder: user input is dropped.
inline bool BusyLoading = false;
// Some menu-bar button is drawn hot and not yet drawn back.
inline bool MenuButtonHot = false;
// Whether the animation ran when the batch window opened.
inline bool FrameTimerWasOn = false;
// The application is minimised or inactive: no timed repaint.
inline int AppEventsTag = 0;

class TWin_Vantor : public QWidget {
  Q_OBJECT

 public:
  TWin_Vantor();
  ~TWin_Vantor() override;

  // ---- start-up and shutdown
  // All start-up work; false after a fatal error (its box was shown): the program then ends.
  // args are the command-line arguments after the program's name, already absolute.
  bool FormCreate(const QStringList& args);
  // The closing question: false keeps the window open.
  bool FormCloseQuery();
  // Releases the libraries and the context and writes Config.ini; runs once, from the destructor
  // or earlier when called.
  void FormDestroy();
  bool ConfigLoaded() const { return configLoaded_; }

  // ---- layout and view modes
  // 0 nothing shown, 1 editor, 2 display, 3 hide the browser, 4 show it.
  void InterfaceProc(uint8_t mode);
  void FormResize();
  void VexaFileListMouseMove();
  void VexaEditorMouseMove();
  void AppEventsMinimize();
  void AppEventsRestore();
  // Window colour (TColor); also the display's colour.
  int32_t Color = kClAppWorkSpace;
  void SetWindowColor(int32_t color);

  // ---- commands
  void VV_ClickEvent(QAction* sender);
  void VV_ClickEvent(int tag);
  // The menu item of a component name ("PMI_001"), or nullptr.
  QAction* Item(const QString& name) const { return items_.value(name); }

  // ---- popup states
  void PM_FilePopup();
  void PM_EditorPopup();
  void PM_ViewPopup();
  void PM_VewerPopup();
  // Set while the Edit menu is open from the menu bar.
  bool EditMenuFromBar = false;

  // ---- keys; true when the key was consumed
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  bool VexaEditorKeyDown(int key, Qt::KeyboardModifiers modifiers);
  int VV_FindPrevVTF() const;
  int VV_FindNextVTF() const;

  // ---- opening by path, drops, the message hook
  // False when the path names no .vtf or .vmt file, which is then left alone.
  bool VV_FileProc(const QString& fileName);
  // Opens a texture, from a path or (path empty) from FileBuffer under `name`, and shows it:
  // caption, view mode, reset view, animation and paint. One that does not open, or whose
  // picture cannot be decoded, is shown as a failure.
  void VV_ShowTexture(const QString& path, const QString& name);
  // The one caption gate: "Morvane - " and the name of the document on screen, or the bare
  // program caption for none.
  void VV_SetCaption(const QString& documentName);
  // A texture or material that did not open: the display shows, without a box, which file and
  // why, over nothing of the previous document; the caption names the file.
  void VV_OpenFailed(const QString& name, const QString& reason);
  void VV_ClearFailure();
  // The failure the display shows, "" when none.
  QString VV_FailureText() const;
  // The first item of a drop, full path.
  void WMDropFiles(const QString& path);
  // The application-wide filter: true eats the event.
  bool AppEventsMessage(QObject* receiver, QEvent* event);

  // ---- menu bar
  void MIB_FileMouseDown(TMenuBarButton* button, Qt::MouseButton mouse);
  void MIB_FileMouseUp(TMenuBarButton* button, Qt::MouseButton mouse);
  void MIB_FileMouseMove(TMenuBarButton* button);
  void MIB_FileClick(TMenuBarButton* button);
  void VV_RepaintButton();
  // The popup menu a menu-bar button opens, or nullptr.
  QMenu* MenuOf(const TMenuBarButton* button) const;
  // A press on a button right after its own menu closed: the closing press, passed on again.
  bool PressClosedMenu(const TMenuBarButton* button) const;
  // F10 opens the first bar menu, Alt with a caption's first letter that button; true when the
  // key was one of these.
  bool MenuBarKey(int key, Qt::KeyboardModifiers modifiers);
  // Opens a button's menu or window from the keyboard, with the menu's first item selected.
  void MenuBarKeyClick(TMenuBarButton* button);
  // Left or Right in an open bar menu: true when it went on to the neighbouring menu.
  bool BarMenuKey(class QKeyEvent* key);
  // The captions' key letters are underlined while Alt is held.
  bool MenuKeysShown() const { return menuKeysShown_; }
  void ShowMenuKeys(bool shown);

  // ---- texture viewer
  // A texture that did not load leaves its reason in failure.
  void VTF_Open(const QString& fileName, QString* failure = nullptr);
  // True when a picture of the current sub-image came out and was uploaded.
  bool VTF_Get();
  void VTF_Close();
  bool VTF_IsVTF(const QString& fileName);
  void VTF_ResetView();
  void VTF_ValidatePositon();
  void VTF_Resize();
  void VTF_Zoom(bool zoomIn);
  void VexaDisplayMouseDown(QMouseEvent* event);
  void VexaDisplayMouseUp(QMouseEvent* event);
  void VexaDisplayMouseMove(QMouseEvent* event);
  void VTF_Paint();
  void FormPaint();
  void Timer_RepaintVTF();
  void VTF_NextFrame();
  void VTF_PrevFrame();
  void VTF_PlayFrames();
  void VTF_StopFrames();
  void Timer_FrameTimer();
  void VTF_SaveAs();
  void VTF_CopyToClipboard();

  // ---- browser
  void VV_SetDir(const QString& dir);
  void VV_UpdateFileList();
  void VV_AddFileItem(const QString& name);
  bool VV_ValidateDir(const QString& dir);
  // Shows a disk folder afresh: an open package is left first, and a folder that cannot be
  // listed gives the drive list.
  void VV_GoToFolder(const QString& dir);
  void ZIP_Close();
  void VexaFileListClick();
  void VexaFileListDblClick();

  // ---- material editor
  QString VMT_GetFileName();
  // False, with the reason, when the file cannot be read; the editor is then empty.
  bool VMT_LoadFromFile(const QString& fileName, QString* failure = nullptr);
  bool VMT_Save();
  bool VMT_SaveAs();
  bool VMT_SaveAsHTML();
  bool VMT_Close();
  void VMT_Validate();
  void VMT_UnComment();
  // The Comment code, Insert color and Insert path commands.
  void VMT_CommentCode();
  void VMT_InsertColor();
  void VMT_InsertPath();
  void VexaEditorChange();
  // Start-up: makes the highlighter, attaches it to the editor and sets the selection colours.
  void VMT_CreateHighlighter();

  // ---- components
  QWidget* VexaMenu = nullptr;
  SkinImage* VexaMenuBackground = nullptr;
  TMenuBarButton* MIB_File = nullptr;
  TMenuBarButton* MIB_Edit = nullptr;
  TMenuBarButton* MIB_View = nullptr;
  TMenuBarButton* MIB_Config = nullptr;
  TMenuBarButton* MIB_About = nullptr;
  QListWidget* VexaFileList = nullptr;
  TSplitterBar* VexaFileListSpill = nullptr;
  // The OpenGL surface; it takes the keyboard focus for itself (no hidden list needed).
  QOpenGLWidget* VexaDisplay = nullptr;
  QPlainTextEdit* VexaEditor = nullptr;
  QTimer* Timer_Repaint = nullptr;
  QTimer* Timer_Frame = nullptr;
  QMenu* PM_File = nullptr;
  QMenu* PM_Editor = nullptr;
  QMenu* PM_View = nullptr;
  QMenu* PM_Vewer = nullptr;
  QAction* PMI_001 = nullptr;
  QAction* PMI_002 = nullptr;
  QAction* PMI_004 = nullptr;
  QAction* PMI_08a = nullptr;

  // Row height of the file list: at least 18, else the height of the list font's tallest text.
  int FileListItemHeight = 18;

  static constexpr int kMenuHeight = 29;
  static constexpr int kSplitterWidth = 12;
  static constexpr int kBrowserMinWidth = 150;
  static constexpr int kBrowserMaxWidth = 480;
  // The browser's width, kept within its limits.
  void SetBrowserWidth(int width);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The widgets whose owners may replace them with their own classes.
  QOpenGLWidget* MakeDisplay();
  QListWidget* MakeFileList();
  QPlainTextEdit* MakeEditor();

  void buildComponents();
  void buildMenus();
  QAction* addItem(QMenu* menu, const char* name, const char* caption, int tag, const char* shortcut = nullptr);
  void applyConfig(const TConfigValues& values);
  TConfigValues currentConfig() const;
  void writeConfig();
  void openCommand();
  void showInFolder();
  void resetView();
  bool displayShown() const;
  bool editorShown() const;
  bool listShown() const;
  void popupUnder(TMenuBarButton* button, QMenu* menu);

  QObject* appEvents_ = nullptr;
  QHash<QString, QAction*> items_;
  bool configLoaded_ = false;
  bool destroyed_ = false;
  // Start-up got past the libraries and the rendering context.
  bool startedUp_ = false;
  // Geometry read from Config.ini where the window system cannot place windows.
  int32_t readTop_ = 0, readLeft_ = 0;
  bool placeable_ = true;
  // The menu that closed last and when: a press on its button right after only closes it.
  QMenu* lastClosedMenu_ = nullptr;
  QElapsedTimer lastClosedAt_;
  // The bar menu open now, how it was opened, and the step to a neighbour asked for in it.
  QMenu* barMenu_ = nullptr;
  bool barMenuByKey_ = false;
  int barMenuStep_ = 0;
  bool menuKeysShown_ = false;
  // A close request came during a listing and waits for its end.
  bool closeWaiting_ = false;
  // High-resolution wheel deltas not yet worth a step.
  int wheelRemainder_ = 0;
  int configBrowserWidth_ = 250;
  int32_t completionWidthRead_ = 340;
};

inline TWin_Vantor* Win_Vantor = nullptr;

// The key of a key event, with Ctrl+letter recognised on any keyboard layout.
int MapKey(const class QKeyEvent* event);

// ---- plain routines of other modules the main window calls
// The viewer's rendering context and render state.
bool GL_CreateContext(QOpenGLWidget* display);
void GL_DestroyContext();
void GL_SetClearColor(int32_t color);
void GL_EnableAlphaBlend();
void GL_DisableAlphaBlend();
// Whether the driver offers cube-map textures (known once the context is made).
bool GL_CubeMapSupported();
// Toggles the display between 2D and 3D.
void VTF_Switch3D();
// The material editor's keyword file and appearance file.
void LoadKeywordFile(const QString& fileName);
void LoadEditorSettings();
