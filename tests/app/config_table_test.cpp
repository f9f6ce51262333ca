// Config.ini through the real window: every key read into the field it sets and nothing else,
// the file written at exit byte for byte, and the start-up steps a user sees.
#include <QScreen>

#include "ini_file.h"
#include "main_window_fixture.h"
#include "utils.h"

namespace {

using mwtest::flag;

// What a start shows for each key of the file, keyed "SECTION/Key".
QMap<QString, QString> observe(const TWin_Vantor& w) {
  const viewer::FrameState frame = mwtest::frameOf(w);
  QMap<QString, QString> s;
  s["FORM/State"] = flag(w.windowState().testFlag(Qt::WindowMaximized));
  s["FORM/Width"] = QString::number(w.width());
  s["FORM/Height"] = QString::number(w.height());
  s["FORM/Top"] = QString::number(w.y());
  s["FORM/Left"] = QString::number(w.x());
  s["FILEBROWSER/Visible"] = flag(!w.VexaFileList->isHidden());
  s["FILEBROWSER/Width"] = QString::number(w.VexaFileList->width());
  s["FILEBROWSER/FilterVMT"] = flag(Options.FilterVMT);
  s["FILEBROWSER/Icons"] = flag(Options.Icons);
  s["FILEBROWSER/ZoomPreview"] = flag(Options.ZoomPreview);
  s["VIEW/Smooth"] = flag(Options.Smooth);
  s["VIEW/FrameRate"] = QStringLiteral("%1 ms, timer %2").arg(Options.FrameRate).arg(w.Timer_Frame->interval());
  s["VIEW/AlphaChannel"] = flag(Options.AlphaChannel) + QStringLiteral(", blending ") + flag(frame.alphaChannel);
  s["FORM/BackgroundColor"] = QStringLiteral("%1, display %2, clear %3 %4 %5")
                                  .arg(w.Color)
                                  .arg(w.VexaDisplay->property("backgroundColor").toInt())
                                  .arg(frame.clear.r)
                                  .arg(frame.clear.g)
                                  .arg(frame.clear.b);
  s["COMPLETION/Width"] = QString::number(CompletionWidth);
  s["CONTROL/Left"] = QString::number(Options.ControlLeft);
  s["CONTROL/Top"] = QString::number(Options.ControlTop);
  s["CONTROL/Visible"] =
      flag(Options.ControlVisible) + QStringLiteral(", panel ") + flag(Win_ControlPanel && Win_ControlPanel->isVisible());
  s["PATHS/Current"] = CurrentPath;
  s["3DVIEW/Object"] = QString::number(View3D.Shape);
  s["3DVIEW/Ground"] = flag(View3D.Ground);
  s["3DVIEW/Lighting"] = flag(View3D.Lighting);
  s["3DVIEW/CubeMap"] = flag(View3D.CubeMap);
  s["EDITOR/AutoCompletion"] = flag(Options.AutoCompletion);
  return s;
}

// The keys in the order they are read: what a start without the key shows, and a value of the
// other kind with what it shows. <top>, <left>, <program>, <root> stand for the centred place,
// the program's folder and the test's folder.
struct KeyRow {
  const char* key;
  const char* absent;
  const char* given;
  const char* shown;
};
const KeyRow kKeys[] = {
    {"FORM/State", "0", "1", "1"},
    {"FORM/Width", "800", "640", "640"},
    {"FORM/Height", "550", "420", "420"},
    {"FORM/Top", "<top>", "20", "20"},
    {"FORM/Left", "<left>", "10", "10"},
    {"FILEBROWSER/Visible", "1", "0", "0"},
    {"FILEBROWSER/Width", "250", "300", "300"},
    {"FILEBROWSER/FilterVMT", "1", "0", "0"},
    {"FILEBROWSER/Icons", "1", "0", "0"},
    {"FILEBROWSER/ZoomPreview", "1", "0", "0"},
    {"VIEW/Smooth", "0", "1", "1"},
    {"VIEW/FrameRate", "100 ms, timer 100", "250", "250 ms, timer 250"},
    {"VIEW/AlphaChannel", "1, blending 1", "0", "0, blending 0"},
    {"FORM/BackgroundColor", "-16777204, display -16777204, clear 171 171 171", "255",
     "255, display 255, clear 255 0 0"},
    {"COMPLETION/Width", "340", "400", "400"},
    {"CONTROL/Left", "-200", "30", "30"},
    {"CONTROL/Top", "-200", "40", "40"},
    {"CONTROL/Visible", "0, panel 0", "1", "1, panel 1"},
    {"PATHS/Current", "<program>", "<root>d/", "<root>d/"},
    {"3DVIEW/Object", "1", "4", "4"},
    {"3DVIEW/Ground", "1", "0", "0"},
    {"3DVIEW/Lighting", "1", "0", "0"},
    {"3DVIEW/CubeMap", "1", "0", "0"},
    {"EDITOR/AutoCompletion", "1", "0", "0"},
};

// A window of 800 x 550 centred on the whole screen, as the start places it before the file.
QPoint centred() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  return {screen.x() + screen.width() / 2 - 400, screen.y() + screen.height() / 2 - 275};
}

// The lines the program writes at exit, in their order, for a window left as a start without
// Config.ini makes it (the background key is absent while it is the workspace colour).
struct Written {
  QString key;
  QString value;
};
QList<Written> writtenDefaults(const QString& program) {
  const QPoint at = centred();
  return {{"FORM/Width", "800"},
          {"FORM/Height", "550"},
          {"FORM/Top", QString::number(at.y())},
          {"FORM/Left", QString::number(at.x())},
          {"FORM/State", "0"},
          {"FILEBROWSER/Visible", "1"},
          {"FILEBROWSER/Width", "250"},
          {"FILEBROWSER/FilterVMT", "1"},
          {"FILEBROWSER/Icons", "1"},
          {"FILEBROWSER/ZoomPreview", "1"},
          {"VIEW/FrameRate", "100"},
          {"VIEW/Smooth", "0"},
          {"VIEW/AlphaChannel", "1"},
          {"FORM/BackgroundColor", QString()},
          {"COMPLETION/Width", "340"},
          {"CONTROL/Left", "-200"},
          {"CONTROL/Top", "-200"},
          {"CONTROL/Visible", "0"},
          {"3DVIEW/Object", "1"},
          {"3DVIEW/Ground", "1"},
          {"3DVIEW/Lighting", "1"},
          {"3DVIEW/CubeMap", "1"},
          {"EDITOR/AutoCompletion", "1"},
          {"PATHS/Current", program}};
}

// An INI file of those lines: sections in the order they first appear, CR LF breaks; a line
// without a value is not there.
QByteArray iniOf(const QList<Written>& lines) {
  QStringList sections;
  for (const Written& l : lines) {
    const QString section = l.key.section('/', 0, 0);
    if (!l.value.isNull() && !sections.contains(section)) sections << section;
  }
  QByteArray out;
  for (const QString& section : sections) {
    out += "[" + section.toLatin1() + "]\r\n";
    for (const Written& l : lines)
      if (!l.value.isNull() && l.key.section('/', 0, 0) == section)
        out += l.key.section('/', 1).toLatin1() + "=" + QFile::encodeName(l.value) + "\r\n";
  }
  return out;
}

// Ways to give a field a value other than its default before the exit, and the lines that
// then differ from writtenDefaults.
struct Change {
  const char* name;
  std::function<void(mwtest::Fixture&)> apply;
  QStringList lines;  // "SECTION/Key=value"
};
const std::vector<Change>& changes() {
  static const std::vector<Change> all = {
      {"client width", [](mwtest::Fixture& f) { f.win->resize(640, f.win->height()); }, {"FORM/Width=640"}},
      {"client height", [](mwtest::Fixture& f) { f.win->resize(f.win->width(), 420); }, {"FORM/Height=420"}},
      {"top", [](mwtest::Fixture& f) { f.win->move(f.win->x(), 20); }, {"FORM/Top=20"}},
      {"left", [](mwtest::Fixture& f) { f.win->move(10, f.win->y()); }, {"FORM/Left=10"}},
      {"browser hidden", [](mwtest::Fixture& f) { f.win->InterfaceProc(3); }, {"FILEBROWSER/Visible=0"}},
      {"browser width", [](mwtest::Fixture& f) { f.win->SetBrowserWidth(300); }, {"FILEBROWSER/Width=300"}},
      {"no materials listed", [](mwtest::Fixture&) { Options.FilterVMT = false; }, {"FILEBROWSER/FilterVMT=0"}},
      {"no icons", [](mwtest::Fixture&) { Options.Icons = false; }, {"FILEBROWSER/Icons=0"}},
      {"no navigator", [](mwtest::Fixture&) { Options.ZoomPreview = false; }, {"FILEBROWSER/ZoomPreview=0"}},
      {"frame time", [](mwtest::Fixture&) { Options.FrameRate = 250; }, {"VIEW/FrameRate=250"}},
      {"smooth", [](mwtest::Fixture&) { Options.Smooth = true; }, {"VIEW/Smooth=1"}},
      {"no alpha", [](mwtest::Fixture&) { Options.AlphaChannel = false; }, {"VIEW/AlphaChannel=0"}},
      {"background", [](mwtest::Fixture& f) { f.win->SetWindowColor(255); }, {"FORM/BackgroundColor=255"}},
      {"completion width", [](mwtest::Fixture&) { CompletionWidth = 400; }, {"COMPLETION/Width=400"}},
      {"panel left", [](mwtest::Fixture&) { Options.ControlLeft = 30; }, {"CONTROL/Left=30"}},
      {"panel top", [](mwtest::Fixture&) { Options.ControlTop = 40; }, {"CONTROL/Top=40"}},
      {"panel shown and moved",
       [](mwtest::Fixture&) {
         Win_ControlPanel->show();
         QVERIFY(QTest::qWaitForWindowExposed(Win_ControlPanel));
         Win_ControlPanel->move(30, 40);
         QTRY_COMPARE(Win_ControlPanel->pos(), QPoint(30, 40));
       },
       {"CONTROL/Left=30", "CONTROL/Top=40", "CONTROL/Visible=1"}},
      {"folder", [](mwtest::Fixture& f) { CurrentPath = f.root + QStringLiteral("d/"); }, {"PATHS/Current=<root>d/"}},
      {"shape", [](mwtest::Fixture&) { View3D.Shape = 4; }, {"3DVIEW/Object=4"}},
      {"no ground", [](mwtest::Fixture&) { View3D.Ground = false; }, {"3DVIEW/Ground=0"}},
      {"no lighting", [](mwtest::Fixture&) { View3D.Lighting = false; }, {"3DVIEW/Lighting=0"}},
      {"no cube map", [](mwtest::Fixture&) { View3D.CubeMap = false; }, {"3DVIEW/CubeMap=0"}},
      {"no completion", [](mwtest::Fixture&) { Options.AutoCompletion = false; }, {"EDITOR/AutoCompletion=0"}},
      // Last: a later resize would give the window its normal state back.
      {"maximised", [](mwtest::Fixture& f) { f.win->setWindowState(Qt::WindowMaximized); }, {"FORM/State=1"}},
  };
  return all;
}

}  // namespace

class ConfigTableTest : public QObject {
  Q_OBJECT
  mwtest::Fixture f_;

  QString fill(QString text) const {
    const QPoint at = centred();
    return text.replace("<top>", QString::number(at.y()))
        .replace("<left>", QString::number(at.x()))
        .replace("<program>", ProgramFolder())
        .replace("<root>", f_.root);
  }

  // Counts the frames the display draws.
  int* countFrames() {
    auto* display = qobject_cast<viewer::DisplayWidget*>(f_.win->VexaDisplay);
    auto frames = std::make_shared<int>(0);
    auto draw = display->frameState;
    display->frameState = [frames, draw] {
      ++*frames;
      return draw();
    };
    return frames.get();
  }

 private slots:
  void init() { f_.init(); }
  void cleanup() { f_.cleanup(); }

  // A file giving keys other values than their defaults: each key reaches its own field and
  // nothing else, and a start without the file shows every default.
  void eachKeyReachesItsField_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no file") << QByteArray() << QStringList();
    QList<Written> every;
    QStringList everyShown;
    for (const KeyRow& k : kKeys) {
      const QList<Written> one = {{k.key, k.given}};
      QTest::newRow(k.key) << iniOf(one) << QStringList{QString::fromLatin1(k.key) + "=" + k.shown};
      // State=1 skips the geometry keys; the whole file is read as a normal window.
      if (QLatin1String(k.key) == QLatin1String("FORM/State")) continue;
      every += one;
      everyShown << QString::fromLatin1(k.key) + "=" + k.shown;
    }
    QTest::newRow("every key") << iniOf(every) << everyShown;
    QTest::newRow("maximised skips the geometry")
        << QByteArray("[FORM]\r\nState=1\r\nWidth=640\r\nHeight=420\r\nTop=20\r\nLeft=10\r\n") << QStringList{"FORM/State=1"};
    QTest::newRow("state 2 is not maximised")
        << QByteArray("[FORM]\r\nState=2\r\nWidth=640\r\n") << QStringList{"FORM/Width=640"};
    QTest::newRow("hexadecimal width") << QByteArray("[FORM]\r\nWidth=0x280\r\n") << QStringList{"FORM/Width=640"};
    QTest::newRow("frame time clamped")
        << QByteArray("[VIEW]\r\nFrameRate=5\r\n") << QStringList{"VIEW/FrameRate=20 ms, timer 20"};
    QTest::newRow("shape clamped") << QByteArray("[3DVIEW]\r\nObject=9\r\n") << QStringList{"3DVIEW/Object=6"};
    QTest::newRow("switch not a number") << QByteArray("[3DVIEW]\r\nGround=yes\r\n") << QStringList{};
    QTest::newRow("any non-zero switch is on") << QByteArray("[VIEW]\r\nSmooth=2\r\n") << QStringList{"VIEW/Smooth=1"};
  }

  void eachKeyReachesItsField() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, shown);
    if (!file.isEmpty()) writeFile(f_.configPath(), fill(QString::fromUtf8(file)).toUtf8());
    QVERIFY(f_.start());
    // A panel shown at the last exit comes up right after the main window.
    f_.show();
    if (Options.ControlVisible) QTRY_VERIFY(Win_ControlPanel->isVisible());
    QMap<QString, QString> want;
    for (const KeyRow& k : kKeys) want[k.key] = fill(QString::fromLatin1(k.absent));
    for (const QString& s : shown) want[s.section('=', 0, 0)] = fill(s.section('=', 1));
    const QMap<QString, QString> got = observe(*f_.win);
    QStringList wrong;
    for (auto it = want.cbegin(); it != want.cend(); ++it)
      if (got.value(it.key()) != it.value())
        wrong << QStringLiteral("%1 shows \"%2\", want \"%3\"").arg(it.key(), got.value(it.key()), it.value());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
  }

  // The file written at exit, byte for byte: the defaults, each field changed alone (a key
  // written with its neighbour's value fails its row), and every field changed at once.
  void exitWritesEveryField_data() {
    QTest::addColumn<int>("change");  // index into changes(), -1 for none, -2 for all
    QTest::newRow("nothing changed") << -1;
    for (size_t i = 0; i < changes().size(); ++i) QTest::newRow(changes()[i].name) << int(i);
    QTest::newRow("everything changed") << -2;
  }

  void exitWritesEveryField() {
    QFETCH(int, change);
    QVERIFY(f_.start());
    f_.show();
    QList<Written> lines = writtenDefaults(ProgramFolder());
    std::vector<const Change*> applied;
    for (size_t i = 0; i < changes().size(); ++i) {
      const QString name = QString::fromLatin1(changes()[i].name);
      const bool recordedFromThePanel = name == QLatin1String("panel left") || name == QLatin1String("panel top");
      if (change == int(i) || (change == -2 && !recordedFromThePanel)) applied.push_back(&changes()[i]);
    }
    for (const Change* c : applied) {
      c->apply(f_);
      for (const QString& line : c->lines) {
        const QString key = line.section('=', 0, 0);
        for (Written& w : lines)
          if (w.key == key) w.value = fill(line.section('=', 1));
      }
    }
    if (QTest::currentTestFailed()) return;
    f_.win->close();
    f_.stop();
    const QByteArray want = iniOf(lines);
    const QByteArray got = readFile(f_.configPath());
    QVERIFY2(got == want, qPrintable(QStringLiteral("written:\n%1\nwant:\n%2").arg(QString::fromUtf8(got), QString::fromUtf8(want))));
  }

  // The display repaints on its timer only while the program is active and not minimised.
  void repaintFollowsTheApplicationState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("paints");
    QTest::newRow("active") << "active" << true;
    QTest::newRow("minimised") << "minimised" << false;
    QTest::newRow("restored") << "restored" << true;
    QTest::newRow("inactive") << "inactive" << false;
    QTest::newRow("active again") << "active again" << true;
  }

  void repaintFollowsTheApplicationState() {
    QFETCH(QString, state);
    QFETCH(bool, paints);
    QVERIFY(f_.start());
    f_.scene("texture");
    if (state == "minimised" || state == "restored") f_.win->showMinimized();
    if (state == "restored") f_.win->showNormal();
    if (state == "inactive" || state == "active again") emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    if (state == "active again") emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(200);
    const int* frames = countFrames();
    QTest::qWait(450);
    if (paints)
      QVERIFY2(*frames >= 2, qPrintable(QStringLiteral("%1 frames").arg(*frames)));
    else
      QCOMPARE(*frames, 0);
  }
};

int runConfigTableTest(int argc, char** argv) {
  ConfigTableTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "config_table_test.moc"
