// Stepping through a folder of 100 textures with the Down key in the main window, each shown
// as the selection reaches it, against the same folder of files that do not open (cut short):
// each of those is named on the display with its reason, and no box stops the walk. Prints
// the ratio bad / good. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "file_list.h"
#include "message_box.h"
#include "ratio_main.h"
#include "system.h"
#include "texlib.h"
#include "vantor.h"
#include "vtf_state.h"
#include "vtf_writer.h"

namespace {

constexpr int kFiles = 100;

struct Window {
  QTemporaryDir data, files;
  std::unique_ptr<TWin_Vantor> win;
  int boxes = 0;
  bool ok = false;

  Window() {
    for (const char* lib : {"libvtflib.so", "libhllib.so"})
      if (!QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + lib, data.filePath(lib))) return;
    platform::SetDataFolderOverride(data.path());
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest&) {
      ++boxes;
      return QMessageBox::Ok;
    });
    // A 256 x 256 DXT1 texture with its mipmaps, as game textures come.
    vtftest::VtfSpec spec;
    spec.width = spec.height = 256;
    spec.format = 13;
    spec.mipmaps = 9;
    const auto bytes = vtftest::writeVtf(spec).file;
    const QByteArray good(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    for (const char* folder : {"good", "bad"}) {
      QDir(files.path()).mkdir(folder);
      for (int i = 0; i < kFiles; ++i) {
        QFile f(files.filePath(QStringLiteral("%1/t%2.vtf").arg(folder).arg(i, 3, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(folder[0] == 'g' ? good : good.left(300));
      }
    }
    win = std::make_unique<TWin_Vantor>();
    if (!win->FormCreate({})) return;
    win->resize(1000, 700);
    win->show();
    ok = QTest::qWaitForWindowExposed(win.get());
  }
  ~Window() {
    if (win) win->close();
    win.reset();
    VTFLib_Free();
    HLLib_Free();
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
  }

  // Down from the folder's first texture to its last, each step shown.
  void walk(const char* folder) {
    QListWidget* list = win->VexaFileList;
    win->VV_SetDir(files.filePath(QString::fromLatin1(folder)));
    SelectListRow(list, 1);
    win->VexaFileListClick();
    for (int i = 1; i < kFiles; ++i) {
      QTest::keyClick(list, Qt::Key_Down);
      QCoreApplication::processEvents();
    }
  }
};

std::unique_ptr<Window> theWindow;
Window& window() {
  if (!theWindow) theWindow = std::make_unique<Window>();
  return *theWindow;
}

void walk(benchmark::State& state, const char* folder, bool opens) {
  Window& w = window();
  if (!w.ok) return state.SkipWithError("no window");
  for (auto _ : state) w.walk(folder);
  if (VTFState.Loaded != opens || w.boxes != 0) state.SkipWithError("the walk did not go as meant");
}

void Reference_StepThroughGoodTextures(benchmark::State& state) { walk(state, "good", true); }
void BM_StepThroughBadTextures(benchmark::State& state) { walk(state, "bad", false); }

BENCHMARK(Reference_StepThroughGoodTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepThroughBadTextures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int result = bench::RunWithRatio(argc, argv, "BM_StepThroughBadTextures", "Reference_StepThroughGoodTextures",
                                         "stepping through bad files / good files: %.2f\n");
  theWindow.reset();
  return result;
}
