// The command dispatcher by effect: each menu item is triggered as a click on it would, from a
// scene with or without a texture or material, and the row names everything it must change.
#include "main_window_fixture.h"

namespace {
// Declared ahead because items_data() calls it inside the class body. The unnamed namespace gives
// it internal linkage, so it cannot collide with the global addRows() of the key map test if both
// are linked into one program.
void addRows();
}

// Qt Test calls init(), items() and cleanup() once per row. The one fixture is shared by the rows,
// so whatever a row changes has to be put back by init() or cleanup().
class DispatcherTest : public QObject {
  Q_OBJECT
  mwtest::Fixture f_;

 private slots:
  void init() { f_.init(); }
  void cleanup() { f_.cleanup(); }

  // Qt Test finds this by its name, the test's name plus "_data", and calls it before the first
  // init(). No window or fixture folder exists then, so rows can hold plain values only.
  void items_data() { addRows(); }

  void items() {
    QFETCH(QString, item);
    QFETCH(QString, scene);
    QFETCH(QString, pick);
    QFETCH(int, answer);
    QFETCH(QStringList, changes);
    QVERIFY(f_.start());
    f_.prepare(scene);
    // A failed QVERIFY inside prepare() leaves only that helper, not this function. Without this
    // check the item would be triggered from a half-built scene.
    if (QTest::currentTestFailed()) return;
    QAction* action = f_.win->Item(item);
    QVERIFY2(action, qPrintable(item));
    // Set before the trigger, since the fixture reads both while a dialog or message box is up,
    // which is before trigger() returns.
    f_.pick = pick;
    f_.answer = QMessageBox::StandardButton(answer);
    // Taken after the scene is built, so the scene's own effects are part of the starting state
    // and not counted as the item's.
    const auto before = f_.snapshot();
    action->trigger();
    // Entries the row does not list must equal their value in the first snapshot, so an empty list
    // means that nothing may change.
    const QString wrong = mwtest::Fixture::changes(before, f_.snapshot(), changes);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

namespace {

// The rows stand after the class, where moc, which misreads raw strings, no longer looks.
void addRows() {
  // Names and types must match the QFETCH lines of items(), and the order must match the values
  // streamed in the row helper below.
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("scene");
  QTest::addColumn<QString>("pick");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QStringList>("changes");
  // By default file dialogs are cancelled (empty pick) and message boxes are answered No. Rows
  // that need another answer must pass a pick first, even an empty one.
  const auto row = [](const char* name, const char* item, const char* scene, QStringList changes,
                      const char* pick = "", QMessageBox::StandardButton answer = QMessageBox::No) {
    QTest::newRow(name) << item << scene << pick << int(answer) << changes;
  };
  const QString prompt = QStringLiteral("boxes=Morvane: Save changes to \"m.vmt\"?");
  // In a raw string \n and \t stay as a backslash and a letter, which is how the snapshot writes
  // line breaks and tabs.
  const QString material = R"("UnlitGeneric"\n{\n\t"$basetexture" "x"\n})";
  // Builds the whole editor entry around a new third line: editor("clip") ends in {\nclip\n}, and
  // editor("") leaves an empty line, as the selection does not include its line break.
  const auto editor = [](const char* third) { return QStringLiteral(R"(editor="UnlitGeneric"\n{\n%1\n})").arg(third); };

  // File menu.
  row("New", "PMI_001", "empty", {"view=editor", "caption=Morvane - Untitled", "editor=<new>"});
  row("New closes the texture", "PMI_001", "texture",
      {"view=editor", "caption=Morvane - Untitled", "editor=<new>", "texture=-"});
  row("New, unsaved, cancelled", "PMI_001", "edited", {prompt}, "", QMessageBox::Cancel);
  // The box gets the default No. The m.vmt entry is not listed, so the file on disk must stay as
  // it was.
  row("New, unsaved, not saved", "PMI_001", "edited",
      {prompt, "caption=Morvane - Untitled", "editor=<new>", "modified=0"});
  row("Open a texture", "PMI_002", "empty",
      {"dialogs=open", "view=display", "texture=a.vtf 0/1", "caption=Morvane - a.vtf"}, "a.vtf");
  row("Open, cancelled", "PMI_002", "texture", {"dialogs=open"});
  // The editor text has bare line feeds and no final one; the file must get CR LF breaks and one
  // after the added y.
  row("Save", "PMI_003", "edited", {R"(m.vmt="UnlitGeneric"\r\n{\r\n\t"$basetexture" "x"\r\n}y\r\n)", "modified=0"});
  row("Save without a material", "PMI_003", "texture", {});
  // An expectation is split at its first "=" only: key "out", value "copy.vmt=m.vmt". That value
  // says the new file equals the fixture's m.vmt byte for byte.
  row("Save As a material", "PMI_004", "material", {"dialogs=save", "out=copy.vmt=m.vmt", "caption=Morvane - copy.vmt"},
      "out/copy.vmt");
  row("Save As a texture", "PMI_004", "texture", {"dialogs=save", "out=copy.vtf=b.vtf"}, "out/copy.vtf");
  row("Save As nothing", "PMI_004", "empty", {});
  row("Save As after a failed open", "PMI_004", "failed", {});
  row("Close a texture", "PMI_005", "texture", {"view=none", "texture=-", "caption=Morvane 1.2"});
  row("Close a material", "PMI_005", "material", {"view=none", "editor=", "selection=", "caption=Morvane 1.2"});
  row("Close, unsaved, cancelled", "PMI_005", "edited", {prompt}, "", QMessageBox::Cancel);
  row("Properties", "PMI_007", "texture", {"dialogs=properties"});
  row("Properties without a texture", "PMI_007", "empty", {});
  row("Properties after a failed open", "PMI_007", "failed", {});
  // The dialog entry records the animation as stopped while the dialog is up. As "playing" is not
  // listed, it must be back at 1 once the dialog has closed.
  row("Batch conversion pauses the animation", "PMI_008", "playing", {"dialogs=batch(playing=0)"});
  row("Batch conversion", "PMI_008", "texture", {"dialogs=batch(playing=0)"});
  row("Exit", "PMI_009", "empty", {"window=0"});
  // Edit menu.
  row("Undo", "PMI_1", "edited", {"editor=" + material});
  row("Redo", "PMI_2", "undone", {"editor=" + material + "y"});
  row("Cut", "PMI_4", "material",
      {R"(clipboard=text \t"$basetexture" "x")", editor(""), "selection=", "modified=1"});
  row("Copy the selection", "PMI_5", "material", {R"(clipboard=text \t"$basetexture" "x")"});
  row("Copy the image", "PMI_5", "texture", {"clipboard=image 8x8"});
  row("Paste", "PMI_6", "material", {editor("clip"), "selection=", "modified=1"});
  row("Delete", "PMI_7", "material", {editor(""), "selection=", "modified=1"});
  row("Select All", "PMI_9", "material", {"selection=" + material});
  row("Validate", "PMI_17", "material", {"boxes=Morvane:    VMT validation successful!    "});
  // The scene's third line is a tab and a key without a value, so the key's opening quote stands
  // in column 2, counted from 1.
  row("Validate a broken material", "PMI_17", "broken", {"boxes=Morvane: A key has no value on line 3 (column 2)."});
  row("Auto completion", "PMI_19", "material", {"autocompletion=0"});
  row("Comment code", "PMI_11", "material",
      {editor(R"(//\t"$basetexture" "x")"), "selection=", "modified=1"});
  row("Uncomment code", "PMI_18", "commented", {"editor=" + material, "selection="});
  row("Insert color", "PMI_13", "material", {"dialogs=color", editor("255 128 0"), "selection=", "modified=1"});
  // The picked file lies under game/materials/, and the text inserted is its path below that
  // folder, without the extension and in quotes.
  row("Insert path", "PMI_14", "material", {"dialogs=open", editor(R"("brick/wall")"), "selection=", "modified=1"},
      "game/materials/brick/wall.vtf");
  // The page equals no fixture file, so the snapshot shows its first line instead.
  row("Export to HTML", "PMI_16", "material", {"dialogs=save", "out=page.html=<!DOCTYPE html>"}, "out/page.html");
  // View menu.
  row("File System browser hides", "PMI_01", "empty", {"list=0"});
  row("Control panel shows", "PMI_09", "empty", {"panel=1"});
  // The scene puts the camera at -2.0, turned 30,200. Leaving 3D clears the mode flag but must
  // keep that position.
  row("2D Mode from 3D", "PMI_100", "3d", {"3d=0 at -2.0 turned 30,200"});
  row("2D Mode in 2D", "PMI_100", "texture", {});
  row("3D Mode from 2D", "PMI_101", "texture", {"3d=1 at -6.0 turned 0,0"});
  row("3D Mode in 3D", "PMI_101", "3d", {});
  row("Lighting", "PMI_102b", "3d", {"lighting=0"});
  row("Ground", "PMI_102a", "3d", {"ground=0"});
  // The number is the shape in use and the words are the captions of the ticked shape items, so a
  // second tick left behind would fail the row.
  row("Box", "PMI_102c", "3d", {"shape=1 Box"});
  row("Sphere", "PMI_102d", "3d", {"shape=2 Sphere"});
  row("Cylinder", "PMI_102e", "3d", {"shape=3 Cylinder"});
  row("Floor", "PMI_102f", "3d", {"shape=4 Floor"});
  row("Face", "PMI_102g", "3d", {"shape=5 Face"});
  row("Wall", "PMI_102h", "3d", {"shape=6 Wall"});
  row("CubeMap", "PMI_102y", "3d", {"cubemap=0"});
  row("Zoom In", "PMI_03", "texture", {"zoom=200"});
  row("Zoom Out", "PMI_04", "texture", {"zoom=90"});
  row("Reset view in 2D", "PMI_05", "zoomed", {"zoom=100"});
  row("Reset view in 3D", "PMI_05", "3d", {"3d=1 at -6.0 turned 0,0"});
  // The first digit is the option, the second what the display's next frame would use; the two
  // must change together.
  row("Alpha channel off", "PMI_07", "texture", {"alpha=0/0"});
  row("Alpha channel on", "PMI_07", "texture without alpha", {"alpha=1/1"});
  row("Play", "PMI_08a", "texture", {"playing=1"});
  row("Stop", "PMI_08a", "playing", {"playing=0"});
  // The scene stops on frame 1 of 4, counted from 0, so next gives 2 and previous gives 0.
  row("Next frame", "PMI_08b", "texture", {"texture=b.vtf 2/4"});
  row("Previous frame", "PMI_08c", "texture", {"texture=b.vtf 0/4"});
  // The display's context menu.
  row("display Copy", "PMI_0001", "texture", {"clipboard=image 8x8"});
  row("display Zoom In", "PMI_0003", "texture", {"zoom=200"});
  row("display Zoom Out", "PMI_0004", "texture", {"zoom=90"});
  row("display Reset view", "PMI_0005", "zoomed", {"zoom=100"});
  row("display Show in folder", "PMI_0007", "texture", {"opened=<root>/"});
  row("display Show in folder after a failed open", "PMI_0007", "failed", {});
  row("display Properties", "PMI_0008", "texture", {"dialogs=properties"});
}

}  // namespace

// Needs a QApplication made by the caller, since qExec creates none and the fixture opens real
// widgets. The result is zero only if no test failed.
int runDispatcherTest(int argc, char** argv) {
  DispatcherTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dispatcher_test.moc"
