#include "vantor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <exception>

#include "browser_state.h"
#include "ini_file.h"
#include "layout.h"
#include "menubar.h"
#include "messages.h"
#include "pending_windows.h"
#include "skin.h"
#include "system.h"
#include "texlib.h"
#include "utils.h"
#include "vmt_state.h"
#include "vtf_state.h"

namespace {

// The application-wide message hook.
class TAppEvents : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    return Win_Vantor && Win_Vantor->AppEventsMessage(watched, event);
  }
};

// Runs one start-up step; an exception is reported and start-up goes on with the next step.
template <typename Step>
bool guarded(Step&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
  return false;
}

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The whole screen the window is centred on.
QRect wholeScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

TWin_Vantor::TWin_Vantor() {
  Win_Vantor = this;
  setObjectName(QStringLiteral("Win_Vantor"));
  setWindowTitle(QString::fromLatin1(SMainCaption));
  buildComponents();
  buildMenus();
}

TWin_Vantor::~TWin_Vantor() {
  FormDestroy();
  if (qApp) qApp->removeEventFilter(appEvents_);
  if (Win_Vantor == this) Win_Vantor = nullptr;
}

void TWin_Vantor::buildComponents() {
  VexaMenu = new QWidget(this);
  VexaMenu->setObjectName(QStringLiteral("VexaMenu"));
  VexaMenuBackground = new SkinImage(VexaMenu);
  VexaMenuBackground->setObjectName(QStringLiteral("VexaMenuBackground"));
  VexaMenuBackground->setStretch(true);
  MIB_File = new TMenuBarButton(TMenuBarButton::File, VexaMenuBackground, VexaMenu);
  MIB_Edit = new TMenuBarButton(TMenuBarButton::Edit, VexaMenuBackground, VexaMenu);
  MIB_View = new TMenuBarButton(TMenuBarButton::View, VexaMenuBackground, VexaMenu);
  MIB_Config = new TMenuBarButton(TMenuBarButton::Config, VexaMenuBackground, VexaMenu);
  MIB_About = new TMenuBarButton(TMenuBarButton::About, VexaMenuBackground, VexaMenu);
  MIB_File->setGeometry(2, 2, 49, 24);
  MIB_Edit->setGeometry(51, 2, 49, 24);
  MIB_View->setGeometry(100, 2, 49, 24);
  MIB_Config->setGeometry(149, 2, 100, 24);
  MIB_About->setGeometry(0, 2, 57, 24);

  VexaFileList = MakeFileList();
  VexaFileList->setObjectName(QStringLiteral("VexaFileList"));
  VexaFileList->setFrameShape(QFrame::NoFrame);
  VexaFileList->setMouseTracking(true);
  VexaFileList->installEventFilter(this);
  VexaFileList->viewport()->setMouseTracking(true);
  VexaFileList->viewport()->installEventFilter(this);
  VexaFileList->resize(250, VexaFileList->height());

  VexaFileListSpill = new TSplitterBar(this);
  VexaFileListSpill->setObjectName(QStringLiteral("VexaFileListSpill"));

  VexaDisplay = MakeDisplay();
  VexaDisplay->setObjectName(QStringLiteral("VexaDisplay"));
  VexaDisplay->setFocusPolicy(Qt::StrongFocus);
  VexaDisplay->setMouseTracking(true);
  VexaDisplay->installEventFilter(this);

  VexaEditor = MakeEditor();
  VexaEditor->setObjectName(QStringLiteral("VexaEditor"));
  VexaEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  VexaEditor->setMouseTracking(true);
  VexaEditor->viewport()->setMouseTracking(true);
  VexaEditor->installEventFilter(this);
  VexaEditor->viewport()->installEventFilter(this);
  connect(VexaEditor, &QPlainTextEdit::customContextMenuRequested, this, [this](const QPoint& at) {
    EditMenuFromBar = false;
    PM_Editor->exec(VexaEditor->viewport()->mapToGlobal(at));
  });

  Timer_Repaint = new QTimer(this);
  Timer_Repaint->setObjectName(QStringLiteral("Timer_Repaint"));
  connect(Timer_Repaint, &QTimer::timeout, this, &TWin_Vantor::Timer_RepaintVTF);
  Timer_Frame = new QTimer(this);
  Timer_Frame->setObjectName(QStringLiteral("Timer_Frame"));
  Timer_Frame->setInterval(100);
  connect(Timer_Frame, &QTimer::timeout, this, &TWin_Vantor::Timer_FrameTimer);

  appEvents_ = new TAppEvents(this);
  qApp->installEventFilter(appEvents_);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && !isMinimized())
      AppEventsRestore();
    else
      AppEventsMinimize();
  });
}

// ---------------------------------------------------------------- start-up

bool TWin_Vantor::FormCreate(const QStringList& args) {
  // 1 to 5: the libraries, the two images and the rendering context; failures end the program.
  if (!VTFLib_LoadFrom(nativePath(DataFolder() + QStringLiteral("libvtflib.so")))) {
    ShowError(QString::fromLatin1(Ka_StringsConst::SCantInitVTFLib), QString::fromLatin1(Ka_StringsConst::SFatalError));
    return false;
  }
  if (VTFLibProcs.vlCreateImage(&VTFState.Image) != 1) {
    ShowError(QString::fromLatin1(Ka_StringsConst::SCantInitVTFLib), QString::fromLatin1(Ka_StringsConst::SFatalError));
    return false;
  }
  if (VTFLibProcs.vlCreateImage(&ConvertImage) != 1) ConvertImage = 0;
  if (!HLLib_LoadFrom(nativePath(DataFolder() + QStringLiteral("libhllib.so")))) {
    ShowError(QString::fromLatin1(Ka_StringsConst::SCantInitHLLib), QString::fromLatin1(Ka_StringsConst::SFatalError));
    return false;
  }
  if (!GL_CreateContext(VexaDisplay)) return false;
  startedUp_ = true;

  // 6: the window manager owns the title-bar menu; About stays on the menu bar.
  // 7 to 9: shared buffers, the highlighter, the keyword and appearance files.
  FileBuffer.Clear();
  PackageList.clear();
  guarded([this] {
    VMT_CreateHighlighter();
    QPalette palette = VexaEditor->palette();
    palette.setColor(QPalette::Highlight, ToQColor(SkinSelectionColor));
    palette.setColor(QPalette::HighlightedText, ToQColor(SkinSelectionTextColor));
    VexaEditor->setPalette(palette);
  });
  SetProgramDirectory();
  guarded([] { LoadKeywordFile(DataFolder() + QStringLiteral("vmtdata.cfg")); });
  guarded([] { LoadEditorSettings(); });

  // 10 to 20: drops, timers, font, menu bar, rows, the empty view and the default geometry.
  setAcceptDrops(true);
  Timer_Repaint->setInterval(100);
  setFont(QFont(QStringLiteral("Segoe UI"), 9));
  VexaMenu->setFixedHeight(kMenuHeight);
  VexaMenuBackground->setGeometry(0, 0, VexaMenu->width(), kMenuHeight);
  SkinMenuBar(*VexaMenuBackground);
  const QString texts[] = {QString::fromLatin1(Ka_StringsConst::SMenuFile), QString::fromLatin1(Ka_StringsConst::SMenuEdit),
                           QString::fromLatin1(Ka_StringsConst::SMenuView),
                           QString::fromLatin1(Ka_StringsConst::SMenuConfigurations),
                           QString::fromLatin1(Ka_StringsConst::SMenuAbout)};
  TMenuBarButton* buttons[] = {MIB_File, MIB_Edit, MIB_View, MIB_Config, MIB_About};
  for (int i = 0; i < 5; ++i) {
    buttons[i]->SetText(texts[i]);
    MIB_FileMouseUp(buttons[i], Qt::LeftButton);
  }
  FileListItemHeight = ClampValue(QFontMetrics(VexaFileList->font()).boundingRect(QStringLiteral("ABCDQqgpy!^_|")).height(),
                                  18, 999999);
  InterfaceProc(0);
  setMinimumSize(500, 379);
  setWindowState(Qt::WindowNoState);
  resize(800, 550);
  const QRect screen = wholeScreen();
  move(screen.x() + screen.width() / 2 - width() / 2, screen.y() + screen.height() / 2 - height() / 2);
  placeable_ = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));

  // 21 and 22: the settings file.
  guarded([this] {
    TConfigValues defaults;
    defaults.Width = width();
    defaults.Height = height();
    defaults.Top = y();
    defaults.Left = x();
    defaults.CurrentPath = QFile::encodeName(ProgramFolder());
    const TIniFile ini(platform::SettingsFileForRead(QStringLiteral("Config.ini")));
    // A file that is there but cannot be read is left alone: nothing read, nothing written back.
    if (!ini.ReadOk()) return;
    applyConfig(ReadConfig(ini, defaults));
    configLoaded_ = true;
  });
  guarded([] {
    if (Options.AlphaChannel) GL_EnableAlphaBlend();
  });

  // 23 and 24: the first argument, or the last folder.
  guarded([this, &args] {
    if (!args.isEmpty())
      VV_FileProc(args.first());
    else if (!CurrentPath.isEmpty() && QFileInfo(CurrentPath).isDir())
      VV_SetDir(CurrentPath);
    else
      VV_SetDir(ProgramFolder());
  });
  guarded([this] {
    VV_UpdateFileList();
    if (VexaFileList->count() > 0) VexaFileList->setCurrentRow(0);
  });
  return true;
}

void TWin_Vantor::applyConfig(const TConfigValues& v) {
  readTop_ = v.Top;
  readLeft_ = v.Left;
  if (v.Maximised) {
    setWindowState(Qt::WindowMaximized);
  } else {
    resize(std::max(v.Width, minimumWidth()), std::max(v.Height, minimumHeight()));
    if (placeable_) {
      move(v.Left, v.Top);
      // A place on no screen (a monitor gone since) is centred on the screen instead.
      bool onScreen = false;
      for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(QRect(v.Left, v.Top, width(), height()))) onScreen = true;
      if (!onScreen) {
        const QRect screen = wholeScreen();
        move(screen.x() + screen.width() / 2 - width() / 2, screen.y() + screen.height() / 2 - height() / 2);
      }
    }
  }
  InterfaceProc(v.BrowserVisible ? 4 : 3);
  SetBrowserWidth(v.BrowserWidth);
  Options = v.Options;
  SetWindowColor(v.BackgroundColor);
  GL_SetClearColor(v.BackgroundColor);
  CompletionWidth = v.CompletionWidth;
  CurrentPath = QFile::decodeName(v.CurrentPath);
  View3D.Shape = v.Shape;
  View3D.Ground = v.Ground;
  View3D.Lighting = v.Lighting;
  View3D.CubeMap = v.CubeMap;
  Timer_Frame->setInterval(Options.FrameRate);
}

TConfigValues TWin_Vantor::currentConfig() const {
  TConfigValues v;
  v.Maximised = isMaximized();
  v.Width = width();
  v.Height = height();
  v.Top = placeable_ ? y() : readTop_;
  v.Left = placeable_ ? x() : readLeft_;
  v.BrowserVisible = !VexaFileList->isHidden();
  v.BrowserWidth = VexaFileList->width();
  v.Options = Options;
  v.BackgroundColor = Color;
  v.CompletionWidth = CompletionWidth;
  v.CurrentPath = QFile::encodeName(CurrentPath);
  v.Shape = View3D.Shape;
  v.Ground = View3D.Ground;
  v.Lighting = View3D.Lighting;
  v.CubeMap = View3D.CubeMap;
  return v;
}

void TWin_Vantor::writeConfig() {
  if (!configLoaded_) return;
  TIniFile ini(platform::SettingsFileForRead(QStringLiteral("Config.ini")));
  ini.SetFileName(platform::SettingsFileForWrite(QStringLiteral("Config.ini")));
  WriteConfig(ini, currentConfig());
  QString reason;
  if (!ini.UpdateFile(&reason)) ShowError(FormatMessage(Ka_StringsConst::SUnableToWrite, {ini.FileName()}));
}

// ---------------------------------------------------------------- closing

bool TWin_Vantor::FormCloseQuery() {
  if (Win_ControlPanel) {
    Options.ControlVisible = Win_ControlPanel->isVisible();
    // A panel that was never shown has no place of its own yet.
    if (Win_ControlPanel->testAttribute(Qt::WA_WState_Created)) {
      Options.ControlLeft = Win_ControlPanel->x();
      Options.ControlTop = Win_ControlPanel->y();
    }
  }
  if (editorShown() && !VMT_Close()) return false;
  VTF_Close();
  return true;
}

void TWin_Vantor::closeEvent(QCloseEvent* event) {
  // During a listing input is dropped, so the closing question could not be answered: the
  // request waits for the listing to end.
  if (BusyLoading) {
    event->ignore();
    if (!closeWaiting_) {
      closeWaiting_ = true;
      QTimer::singleShot(20, this, [this] {
        closeWaiting_ = false;
        close();
      });
    }
    return;
  }
  bool canClose = true;
  try {
    canClose = FormCloseQuery();
  } catch (...) {
    canClose = true;
  }
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  QCoreApplication::quit();
}

void TWin_Vantor::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // After a fatal start-up error nothing is released through the libraries and Config.ini stays.
  if (!startedUp_) return;
  try {
    if (VTFLib_Loaded()) {
      VTFLibProcs.vlDeleteImage(VTFState.Image);
      if (ConvertImage) VTFLibProcs.vlDeleteImage(ConvertImage);
    }
  } catch (...) {
  }
  VTFLib_Free();
  HLLib_Free();
  GL_DestroyContext();
  FileBuffer.Release();
  PackageList.clear();
  SetProgramDirectory();
  writeConfig();
}

// ---------------------------------------------------------------- events

void TWin_Vantor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TWin_Vantor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    if (isMinimized())
      AppEventsMinimize();
    else if (QGuiApplication::applicationState() == Qt::ApplicationActive)
      AppEventsRestore();
  }
}

void TWin_Vantor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Color));
  try {
    FormPaint();
  } catch (...) {
  }
}

void TWin_Vantor::SetWindowColor(int32_t color) {
  Color = color;
  VexaDisplay->setProperty("backgroundColor", color);
  update();
}

void TWin_Vantor::keyPressEvent(QKeyEvent* event) {
  // Keys of the window itself; keys its controls pass up were handled by their own filters.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != this) {
    QWidget::keyPressEvent(event);
    return;
  }
  try {
    if (FormKeyDown(MapKey(event), event->modifiers())) return;
  } catch (...) {
  }
  QWidget::keyPressEvent(event);
}

bool TWin_Vantor::eventFilter(QObject* watched, QEvent* event) {
  try {
    const QEvent::Type type = event->type();
    if (watched == barMenu_ && type == QEvent::KeyPress) return BarMenuKey(static_cast<QKeyEvent*>(event));
    if (watched == VexaDisplay) {
      switch (type) {
        case QEvent::KeyPress: {
          auto* key = static_cast<QKeyEvent*>(event);
          FormKeyDown(MapKey(key), key->modifiers());
          return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:  // the second press of a double click
          VexaDisplayMouseDown(static_cast<QMouseEvent*>(event));
          return true;
        case QEvent::MouseButtonRelease:
          VexaDisplayMouseUp(static_cast<QMouseEvent*>(event));
          return true;
        case QEvent::MouseMove:
          VexaDisplayMouseMove(static_cast<QMouseEvent*>(event));
          return true;
        default:
          return false;
      }
    }
    if (watched == VexaFileList) {
      if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return FormKeyDown(MapKey(key), key->modifiers());
      }
      return false;
    }
    if (watched == VexaEditor) {
      if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return VexaEditorKeyDown(MapKey(key), key->modifiers());
      }
      if (type == QEvent::ShortcutOverride) {
        // The editor's own keys win over any shortcut of the window.
        event->accept();
        return false;
      }
      return false;
    }
    if (watched == VexaEditor->viewport() && type == QEvent::MouseMove) {
      VexaEditorMouseMove();
      return false;
    }
    if (watched == VexaFileList->viewport() && type == QEvent::MouseMove) {
      VexaFileListMouseMove();
      return false;
    }
  } catch (...) {
  }
  return QWidget::eventFilter(watched, event);
}

void TWin_Vantor::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TWin_Vantor::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // Only the first item, and only a local one: nothing is fetched.
  if (!urls.first().isLocalFile()) return;
  try {
    WMDropFiles(urls.first().toLocalFile());
  } catch (...) {
  }
}

bool TWin_Vantor::displayShown() const { return !VexaDisplay->isHidden(); }
bool TWin_Vantor::editorShown() const { return !VexaEditor->isHidden(); }
bool TWin_Vantor::listShown() const { return !VexaFileList->isHidden(); }
