#include "program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QSurfaceFormat>

#include <exception>
#include <memory>

#include "associations.h"
#include "pending_windows.h"
#include "skin.h"
#include "termination.h"
#include "texlib.h"
#include "utils.h"
#include "vantor.h"

namespace {

// Fonts the windows name, replaced where the system lacks them.
void substituteFonts() {
  const QStringList families = QFontDatabase::families();
  const auto substitute = [&families](const char* wanted, const char* instead) {
    if (!families.contains(QString::fromLatin1(wanted), Qt::CaseInsensitive))
      QFont::insertSubstitution(QString::fromLatin1(wanted), QString::fromLatin1(instead));
  };
  substitute("Segoe UI", "DejaVu Sans");
  substitute("Tahoma", "DejaVu Sans");
  substitute("Consolas", "DejaVu Sans Mono");
  substitute("Courier New", "DejaVu Sans Mono");
}

std::unique_ptr<TWindow_About> about;
std::unique_ptr<TWin_Converter> converter;
std::unique_ptr<TWin_ConvertDialog> convertDialog;
std::unique_ptr<TWin_Properties> properties;
std::unique_ptr<TWin_Configurations> configurations;
std::unique_ptr<TWin_ControlPanel> controlPanel;

}  // namespace

bool IsAssociationSwitch(const QString& arg) {
  return arg == QLatin1String("-regvtf") || arg == QLatin1String("-regvmt") || arg == QLatin1String("-unregvtf") ||
         arg == QLatin1String("-unregvmt");
}

QStringList RawArguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QFile::decodeName(argv[i]);
  return args;
}

QString AbsoluteArgument(const QString& arg) {
  if (arg.isEmpty()) return arg;
  return QFileInfo(QDir::current(), arg).absoluteFilePath();
}

namespace {

// One window's creation; an exception is reported and the next window is still made.
template <typename Window>
void create(std::unique_ptr<Window>& holder, Window*& instance) {
  try {
    holder = std::make_unique<Window>();
    instance = holder.get();
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
}

}  // namespace

void CreateSideWindows() {
  create(about, Window_About);
  create(converter, Win_Converter);
  create(convertDialog, Win_ConvertDialog);
  create(properties, Win_Properties);
  create(configurations, Win_Configurations);
  create(controlPanel, Win_ControlPanel);
}

void DestroySideWindows() {
  Win_ControlPanel = nullptr;
  controlPanel.reset();
  Win_Configurations = nullptr;
  configurations.reset();
  Win_Properties = nullptr;
  properties.reset();
  Win_ConvertDialog = nullptr;
  convertDialog.reset();
  Win_Converter = nullptr;
  converter.reset();
  Window_About = nullptr;
  about.reset();
}

int ProgramBlock(int argc, char** argv, const std::function<void()>& shown) {
  // The switches are looked for in the raw arguments, before Qt takes its own options out.
  const QStringList raw = RawArguments(argc, argv);
  bool anySwitch = false;
  for (const QString& arg : raw) anySwitch = anySwitch || IsAssociationSwitch(arg);
  if (anySwitch) {
    QCoreApplication core(argc, argv);
    bool failed = false;
    REG_CheckCommandLine(raw, &failed);
    return failed ? 1 : 0;
  }

  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  QSurfaceFormat::setDefaultFormat(format);

  QApplication app(argc, argv);
  substituteFonts();
  InstallTerminationHandler([] {
    if (Win_Vantor) Win_Vantor->CloseWithoutAsking();
    else QCoreApplication::exit(0);
  });
  // The modules' own start, before the first window.
  SkinInitialize();
  QStringList args = QApplication::arguments();
  args.removeFirst();
  if (!args.isEmpty()) args.first() = AbsoluteArgument(args.first());

  int status = 0;
  {
    auto mainWindow = std::make_unique<TWin_Vantor>();
    if (!mainWindow->FormCreate(args)) {
      status = 1;
    } else {
      CreateSideWindows();
      mainWindow->show();
      if (shown) shown();
      QApplication::exec();
      DestroySideWindows();
    }
  }
  // The modules' finalisation in reverse: also after a fatal start-up error.
  HLLib_Free();
  VTFLib_Free();
  SkinFinalize();
  return status;
}
