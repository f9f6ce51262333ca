// The keyboard map by effect: each key goes as a real key event to the widget that holds the
// focus, and the row names everything it must change; all else must stay as it was.
#include "main_window_fixture.h"

// Has external linkage, so another global addRows() with the same signature in the same program
// would be a duplicate definition.
void addRows();

// Each row gets a fresh window and fresh folders through init() and cleanup(), so a key's effect
// cannot carry over to the next row.
class KeyMapTest : public QObject {
  Q_OBJECT
  mwtest::Fixture f_;

 private slots:
  void init() { f_.init(); }
  void cleanup() { f_.cleanup(); }

  void keys_data() { addRows(); }

  void keys() {
    QFETCH(QString, scene);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pick);
    QFETCH(QStringList, changes);
    QVERIFY(f_.start());
    // Builds the scene, then moves the mouse over the named control until it has the focus. A
    // playing scene starts its animation after that, so waiting for the focus does not use up
    // frames.
    f_.prepare(scene, focus);
    // The checks inside prepare() can only leave prepare() itself; going on would send the key to
    // a window in the wrong state or without the right focus.
    if (QTest::currentTestFailed()) return;
    f_.pick = pick;
    const auto before = f_.snapshot();
    // To the focus window, which hands it to its focused widget as the window system would.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Once a dialog was recorded, events it left behind may still be queued. 50 ms covers two
    // ticks of the fixture's 20 ms timer, so a follow-up dialog is answered and recorded before
    // the snapshot.
    if (!f_.dialogs.isEmpty()) QTest::qWait(50);
    const QString wrong = mwtest::Fixture::changes(before, f_.snapshot(), changes);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

// The rows stand after the class, where moc, which misreads raw strings, no longer looks.
void addRows() {
  // The order here must match the values streamed by the row helper, and the names and types the
  // QFETCH lines of keys().
  QTest::addColumn<QString>("scene");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("pick");
  QTest::addColumn<QStringList>("changes");
  // Held as int to fit the column, so that modifiers can be combined with | in a row; keys() casts
  // them back.
  const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
  // There is no column for message box answers: a box gets the No that init() sets.
  const auto row = [](const char* name, const char* scene, const char* focus, int key, int modifiers,
                      QStringList changes, const char* pick = "") {
    QTest::newRow(name) << scene << focus << key << modifiers << pick << changes;
  };
  // The display: b.vtf, four frames, stopped on frame 1, at 100 %.
  row("display Up zooms in", "texture", "display", Qt::Key_Up, none, {"zoom=200"});
  row("display Down zooms out", "texture", "display", Qt::Key_Down, none, {"zoom=90"});
  row("display Ctrl+Up steps forward", "texture", "display", Qt::Key_Up, ctrl, {"texture=b.vtf 2/4"});
  row("display Ctrl+Down steps back", "texture", "display", Qt::Key_Down, ctrl, {"texture=b.vtf 0/4"});
  // The first "=" ends the key, so the value here is ">a.vtf", the list's own text for that row.
  // The scene has selected b.vtf, between a.vtf and c.vtf.
  row("display Left opens the texture above", "texture", "display", Qt::Key_Left, none,
      {"texture=a.vtf 0/1", "caption=Morvane - a.vtf", "row=>a.vtf"});
  row("display Right opens the texture below", "texture", "display", Qt::Key_Right, none,
      {"texture=c.vtf 0/1", "caption=Morvane - c.vtf", "row=>c.vtf"});
  row("display Space plays", "texture", "display", Qt::Key_Space, none, {"playing=1"});
  row("display Space stops", "playing", "display", Qt::Key_Space, none, {"playing=0"});
  // The texture has a single frame, so the animation timer must not start.
  row("display Space on one frame", "single", "display", Qt::Key_Space, none, {});
  row("display Ctrl+C copies the image", "texture", "display", Qt::Key_C, ctrl, {"clipboard=image 8x8"});
  // Rows for the bare letter check that the shortcut needs Ctrl.
  row("display C alone", "texture", "display", Qt::Key_C, none, {});
  // The option switches although the scene is in 2D; the 3d entry is not listed and must stay.
  row("display Ctrl+L switches the light", "texture", "display", Qt::Key_L, ctrl, {"lighting=0"});
  row("display L alone", "texture", "display", Qt::Key_L, none, {});
  row("display Ctrl+R resets the zoom", "zoomed", "display", Qt::Key_R, ctrl, {"zoom=100"});
  row("display R alone", "zoomed", "display", Qt::Key_R, none, {});
  row("display Ctrl+S saves the texture", "texture", "display", Qt::Key_S, ctrl,
      {"dialogs=save", "out=saved.vtf=b.vtf"}, "out/saved.vtf");
  row("display S alone", "texture", "display", Qt::Key_S, none, {});
  row("display Ctrl+N starts a material", "texture", "display", Qt::Key_N, ctrl,
      {"view=editor", "caption=Morvane - Untitled", "texture=-", "editor=<new>"});
  row("display Ctrl+O asks for a file", "texture", "display", Qt::Key_O, ctrl, {"dialogs=open"});
  row("display F5 is no key", "texture", "display", Qt::Key_F5, none, {});
  // The menu bar's keys: F10 and Alt with a button's first letter, wherever the focus is.
  row("display F10 opens File", "texture", "display", Qt::Key_F10, none, {"dialogs=menu PM_File"});
  row("display Alt+F opens File", "texture", "display", Qt::Key_F, alt, {"dialogs=menu PM_File"});
  row("display Alt+E opens Edit", "texture", "display", Qt::Key_E, alt, {"dialogs=menu PM_Editor"});
  // Besides opening the menu, this must leave the shape entry with Box as the only ticked shape.
  // The fixture closes the menu without choosing an item.
  row("list Alt+V opens View", "texture", "list", Qt::Key_V, alt, {"dialogs=menu PM_View", "shape=1 Box"});
  // The fixture records a window it has no special name for by its class name, then closes it.
  row("editor Alt+C opens the settings", "material", "editor", Qt::Key_C, alt, {"dialogs=TWin_Configurations"});
  row("editor Alt+A opens About", "material", "editor", Qt::Key_A, alt, {"dialogs=TWindow_About"});
  row("display Alt+X is no key", "texture", "display", Qt::Key_X, alt, {});
  // 3D: the camera moves instead of the zoom.
  row("3D Up moves closer", "3d", "display", Qt::Key_Up, none, {"3d=1 at -1.0 turned 30,200"});
  // One press moves the camera by 1.0, here from the scene's -2.0 to -3.0, and the zoom must stay
  // as it was.
  row("3D Down moves away", "3d", "display", Qt::Key_Down, none, {"3d=1 at -3.0 turned 30,200"});
  row("3D Ctrl+R resets the camera", "3d", "display", Qt::Key_R, ctrl, {"3d=1 at -6.0 turned 0,0"});
  // The browser list beside the shown texture.
  // The list moves its selection, and a new selection opens its row as a click does.
  row("list Up opens the row above", "texture", "list", Qt::Key_Up, none,
      {"texture=a.vtf 0/1", "caption=Morvane - a.vtf", "row=>a.vtf"});
  row("list Down opens the row below", "texture", "list", Qt::Key_Down, none,
      {"texture=c.vtf 0/1", "caption=Morvane - c.vtf", "row=>c.vtf"});
  // With Ctrl the arrow steps the frame instead of moving the selection: the row entry is not
  // listed, so b.vtf must stay selected.
  row("list Ctrl+Up steps forward", "texture", "list", Qt::Key_Up, ctrl, {"texture=b.vtf 2/4"});
  row("list Right opens the texture below", "texture", "list", Qt::Key_Right, none,
      {"texture=c.vtf 0/1", "caption=Morvane - c.vtf", "row=>c.vtf"});
  row("list Ctrl+S saves the texture", "texture", "list", Qt::Key_S, ctrl,
      {"dialogs=save", "out=saved.vtf=b.vtf"}, "out/saved.vtf");
  row("list Space plays", "texture", "list", Qt::Key_Space, none, {"playing=1"});
  // The scene selects the folder d. Paths are shown relative to the fixture folder, and the
  // selection must land on the entry for the parent.
  row("list Enter enters the folder", "empty", "list", Qt::Key_Return, none, {"folder=d/", "row=*.."});
  // The display is hidden: its keys do nothing, the list keeps its own.
  row("hidden display Space", "after texture", "list", Qt::Key_Space, none, {});
  // The scene opened and zoomed b.vtf, then opened m.vmt, which hides the display. The light must
  // not switch unseen.
  row("hidden display Ctrl+L", "after texture", "list", Qt::Key_L, ctrl, {});
  row("hidden display Ctrl+R", "after texture", "list", Qt::Key_R, ctrl, {});
  // The clipboard must still hold the "clip" that init() put there.
  row("hidden display Ctrl+C", "after texture", "list", Qt::Key_C, ctrl, {});
  row("hidden display Ctrl+S", "after texture", "list", Qt::Key_S, ctrl, {});
  // Opening a.vtf brings the display back, empties the editor and must drop the zoom left over
  // from b.vtf, hence zoom=100.
  row("hidden display Up is the list's", "after texture", "list", Qt::Key_Up, none,
      {"texture=a.vtf 0/1", "caption=Morvane - a.vtf", "row=>a.vtf", "view=display", "editor=", "zoom=100"});
  // The editor: m.vmt with its third line selected.
  row("editor Ctrl+C copies the selection", "material", "editor", Qt::Key_C, ctrl,
      {R"(clipboard=text \t"$basetexture" "x")"});
  // The selection ends before its line break, so cutting it leaves an empty third line.
  row("editor Ctrl+X cuts", "material", "editor", Qt::Key_X, ctrl,
      {R"(clipboard=text \t"$basetexture" "x")", R"(editor="UnlitGeneric"\n{\n\n})", "selection=", "modified=1"});
  row("editor Ctrl+V pastes", "material", "editor", Qt::Key_V, ctrl,
      {R"(editor="UnlitGeneric"\n{\nclip\n})", "selection=", "modified=1"});
  // The clipboard is not listed: unlike Ctrl+X, Del must leave it alone.
  row("editor Del deletes the selection", "material", "editor", Qt::Key_Delete, none,
      {R"(editor="UnlitGeneric"\n{\n\n})", "selection=", "modified=1"});
  // Qt separates lines in selected text with U+2029; the snapshot turns that into \n, so the text
  // reads like the editor entry.
  row("editor Ctrl+A selects all", "material", "editor", Qt::Key_A, ctrl,
      {R"(selection="UnlitGeneric"\n{\n\t"$basetexture" "x"\n})"});
  row("editor F9 validates", "material", "editor", Qt::Key_F9, none,
      {"boxes=Morvane:    VMT validation successful!    "});
  row("editor Ctrl+F9", "material", "editor", Qt::Key_F9, ctrl, {});
  row("editor Ctrl+N starts a material", "material", "editor", Qt::Key_N, ctrl,
      {"editor=<new>", "caption=Morvane - Untitled", "selection="});
  row("editor Ctrl+O asks for a file", "material", "editor", Qt::Key_O, ctrl, {"dialogs=open"});
  // No dialog is listed, so the text must go straight to m.vmt, with CR LF breaks and a final one.
  row("editor Ctrl+S saves the material", "edited", "editor", Qt::Key_S, ctrl,
      {R"(m.vmt="UnlitGeneric"\r\n{\r\n\t"$basetexture" "x"\r\n}y\r\n)", "modified=0"});
  row("editor Ctrl+Z undoes", "edited", "editor", Qt::Key_Z, ctrl, {R"(editor="UnlitGeneric"\n{\n\t"$basetexture" "x"\n})"});
  // The scene typed a y at the end and undid it, so redo must bring the y back.
  row("editor Ctrl+Y redoes", "undone", "editor", Qt::Key_Y, ctrl,
      {R"(editor="UnlitGeneric"\n{\n\t"$basetexture" "x"\n}y)"});
  row("editor Ctrl+Y with nothing to redo", "edited", "editor", Qt::Key_Y, ctrl, {});
  // Qt's text edits take this key as redo by themselves. The scene has a step to redo, so a y at
  // the end would show that the key got through.
  row("editor Ctrl+Shift+Z is no redo", "undone", "editor", Qt::Key_Z, ctrl | shift, {});
  row("editor Ctrl+1 is no bookmark", "material", "editor", Qt::Key_1, ctrl, {});
  row("editor F1", "material", "editor", Qt::Key_F1, none, {});
}

// The caller must already have created the QApplication. The result is nonzero if a row failed.
int runKeyMapTest(int argc, char** argv) {
  KeyMapTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "keymap_test.moc"
