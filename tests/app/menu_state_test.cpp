// The states of the menus as the user finds them: each menu is opened as a user opens it (a
// click on its menu-bar button, a right click on the editor or the display), and the row gives
// the whole menu as it stands open: "-" before a disabled item, "*" after a ticked one, "|" a
// separator, a submenu's items in brackets; hidden items are left out.
#include "main_window_fixture.h"
#include "menubar.h"

namespace {

// Calls itself for submenus, so the bracketed list follows the same rules at each depth. Marks are
// read item by item and a parent's state is not passed down: a disabled "Animation" over "Play"
// gives "-Animation[Play, ...]", not "-Play".
QString describe(const QMenu* menu) {
  QStringList items;
  for (const QAction* a : menu->actions()) {
    // Tested before the separator check, so a hidden separator leaves no "|" either. Separators
    // that end up side by side are not merged and would show as "|, |".
    if (!a->isVisible()) continue;
    if (a->isSeparator()) {
      items << QStringLiteral("|");
      continue;
    }
    // Both marks can stand on one item: disabled and ticked reads "-CubeMap*".
    QString item = (a->isEnabled() ? QString() : QStringLiteral("-")) + mwtest::captionOf(a) +
                   (a->isChecked() ? QStringLiteral("*") : QString());
    if (a->menu()) item += QLatin1Char('[') + describe(a->menu()) + QLatin1Char(']');
    items << item;
  }
  return items.join(QStringLiteral(", "));
}

// Declared ahead because menus_data() calls it from inside the class, while the long table stands
// below the class.
void addRows();

}  // namespace

// One row is one run of menus(): start the window, bring it to a named scene, apply one extra
// change, open the listed menus in order, then compare the text of the last. The fixture is shared
// by these steps, and its onPopup hook is how open() gets to see the menu.
class MenuStateTest : public QObject {
  Q_OBJECT
  mwtest::Fixture f_;

  // Changes to a scene that no scene of the fixture makes.
  void apply(const QString& extra) {
    TWin_Vantor& w = *f_.win;
    // An extra that matches none of these names, such as the "" of most rows, changes nothing and
    // leaves the scene as prepared.
    if (extra == QLatin1String("no clipboard")) QApplication::clipboard()->clear();
    if (extra == QLatin1String("empty text")) {
      // Removing through a cursor is an edit the document can undo, which is why the row for this
      // extra expects Undo enabled while Select All is disabled.
      QTextCursor all(w.VexaEditor->document());
      all.select(QTextCursor::Document);
      all.removeSelectedText();
    }
    // The comma keeps both steps under the one condition. The rows rely on the texture scene
    // starting on a middle frame: two steps forward end on the last frame, one step back on the
    // first.
    if (extra == QLatin1String("last frame")) w.VTF_NextFrame(), w.VTF_NextFrame();
    if (extra == QLatin1String("first frame")) w.VTF_PrevFrame();
    // Steps through the zoom function rather than setting the number. Each call has to move
    // VTFState.Zoom towards the limit, or the loop does not end.
    if (extra == QLatin1String("widest zoom"))
      while (VTFState.Zoom < 10000) w.VTF_Zoom(true);
    if (extra == QLatin1String("smallest zoom"))
      while (VTFState.Zoom > 10) w.VTF_Zoom(false);
    // Set on the option itself, not through the menu item, so the tick can only go if the menu
    // follows the option.
    if (extra == QLatin1String("no completion")) Options.AutoCompletion = false;
    // Turns the View menu's ticks away from what the other View rows show. With Shape at 4 the
    // expected tick is on Floor, the fourth shape in the submenu. Win_ControlPanel must already
    // exist here.
    if (extra == QLatin1String("everything turned")) {
      w.InterfaceProc(3);
      Win_ControlPanel->show();
      Options.AlphaChannel = false;
      View3D.Shape = 4;
      View3D.Ground = View3D.Lighting = View3D.CubeMap = false;
      Options.AutoCompletion = false;
    }
  }

  // Opens a menu the way a user does and returns it as it stood open.
  QString open(const QString& how) {
    TWin_Vantor& w = *f_.win;
    // "Edit" and "editor menu" both fall through to PM_Editor: the menu-bar button and the right
    // click share one menu object, with fewer items shown for the right click.
    QMenu* menu = how == QLatin1String("File")          ? w.PM_File
                  : how == QLatin1String("View")        ? w.PM_View
                  : how == QLatin1String("display menu") ? w.PM_Vewer
                                                         : w.PM_Editor;
    QString seen;
    // Returns false for a menu other than the expected one, so only that one is recorded. It is
    // described before it is closed, while its items are as the user would see them.
    f_.onPopup = [&seen, menu](QMenu* m) {
      if (m != menu) return false;
      seen = describe(m);
      m->close();
      return true;
    };
    // Clicked on the window, as the window system delivers it: the right button's context
    // menu event, the press and release on the menu-bar button.
    QWidget* target = how == QLatin1String("editor menu")    ? w.VexaEditor->viewport()
                      : how == QLatin1String("display menu") ? static_cast<QWidget*>(w.VexaDisplay)
                      : how == QLatin1String("File")         ? static_cast<QWidget*>(w.MIB_File)
                      : how == QLatin1String("View")         ? static_cast<QWidget*>(w.MIB_View)
                                                             : static_cast<QWidget*>(w.MIB_Edit);
    // "editor menu" and "display menu" end in "menu" and take the right button; "File", "View" and
    // "Edit" take the left.
    const bool right = how.endsWith(QLatin1String("menu"));
    // The click goes to the window, so the point must be in window coordinates. For a 600 x 400
    // target a right click lands at (300, 200) inside it, then shifted by the target's place in
    // the window.
    const QPoint at = target->mapTo(&w, right ? QPoint(target->width() / 2, target->height() / 2) : QPoint(10, 10));
    QTest::mouseClick(w.windowHandle(), right ? Qt::RightButton : Qt::LeftButton, {}, at);
    // The placeholder makes a failed comparison say what happened instead of showing an empty
    // string.
    if (!QTest::qWaitFor([&seen] { return !seen.isEmpty(); }, 3000)) seen = QStringLiteral("(did not open)");
    // The hook holds a reference to the local `seen`, so it must be gone before this function
    // returns.
    f_.onPopup = nullptr;
    QTest::qWait(60);  // a press right after a menu closed only closes it
    return seen;
  }

 private slots:
  // Qt Test runs init and cleanup around each data row, not once for the whole table.
  void init() { f_.init(); }
  void cleanup() { f_.cleanup(); }

  void menus_data() { addRows(); }

  void menus() {
    QFETCH(QString, scene);
    QFETCH(QString, extra);
    QFETCH(QStringList, opened);
    QFETCH(QString, shown);
    QVERIFY(f_.start());
    f_.prepare(scene);
    // A failed check inside prepare() only leaves prepare(), so the failure has to be looked for
    // here before going on.
    if (QTest::currentTestFailed()) return;
    apply(extra);
    QString last;
    // Earlier openings matter only for what they leave behind in the menus; their text is
    // overwritten.
    for (const QString& how : opened) last = open(how);
    QCOMPARE(last, shown);
    QVERIFY(f_.dialogs.isEmpty());
  }
};

namespace {

// Column names and types must match the QFETCH calls in menus(), and their order must match the
// values streamed in `row`.
void addRows() {
  QTest::addColumn<QString>("scene");
  QTest::addColumn<QString>("extra");
  QTest::addColumn<QStringList>("opened");
  QTest::addColumn<QString>("shown");
  const auto row = [](const char* name, const char* scene, const char* extra, QStringList opened, QString shown) {
    QTest::newRow(name) << QString::fromLatin1(scene) << QString::fromLatin1(extra) << opened << shown;
  };
  row("Edit, a selection", "material", "", {"Edit"},
      "-Undo, -Redo, |, Cut, Copy, Paste, Delete, |, Select All, |, Validate, Auto completion*, |, Comment code, "
      "Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  // Without a selection, Cut, Copy, Delete and both comment items are disabled, but the Insert
  // items stay.
  row("Edit, typed", "edited", "", {"Edit"},
      "Undo, -Redo, |, -Cut, -Copy, Paste, -Delete, |, Select All, |, Validate, Auto completion*, |, -Comment code, "
      "-Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  row("Edit, undone", "undone", "", {"Edit"},
      "-Undo, Redo, |, -Cut, -Copy, Paste, -Delete, |, Select All, |, Validate, Auto completion*, |, -Comment code, "
      "-Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  row("Edit, nothing to paste", "material", "no clipboard", {"Edit"},
      "-Undo, -Redo, |, Cut, Copy, -Paste, Delete, |, Select All, |, Validate, Auto completion*, |, Comment code, "
      "Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  row("Edit, no text", "material", "empty text", {"Edit"},
      "Undo, -Redo, |, -Cut, -Copy, Paste, -Delete, |, -Select All, |, Validate, Auto completion*, |, -Comment code, "
      "-Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  row("Edit, no completion", "material", "no completion", {"Edit"},
      "-Undo, -Redo, |, Cut, Copy, Paste, Delete, |, Select All, |, Validate, Auto completion, |, Comment code, "
      "Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  // Copy stays enabled for a texture, and Auto completion keeps its tick while disabled.
  row("Edit over a texture", "texture", "", {"Edit"},
      "-Undo, -Redo, |, -Cut, Copy, -Paste, -Delete, |, -Select All, |, -Validate, -Auto completion*, |, "
      "-Comment code, -Uncomment code, |, -Insert color, -Insert path, |, -Export to HTML");
  row("Edit over a texture that did not open", "failed", "", {"Edit"},
      "-Undo, -Redo, |, -Cut, -Copy, -Paste, -Delete, |, -Select All, |, -Validate, -Auto completion*, |, "
      "-Comment code, -Uncomment code, |, -Insert color, -Insert path, |, -Export to HTML");
  row("Edit over nothing", "empty", "", {"Edit"},
      "-Undo, -Redo, |, -Cut, -Copy, -Paste, -Delete, |, -Select All, |, -Validate, -Auto completion*, |, "
      "-Comment code, -Uncomment code, |, -Insert color, -Insert path, |, -Export to HTML");
  row("the editor's own menu", "material", "", {"editor menu"},
      "-Undo, -Redo, |, Cut, Copy, Paste, Delete, |, Select All, |, Validate");
  // These two rows open the shared menu both ways in turn: items left out for the right click must
  // come back for the bar, and the other way round.
  row("the bar after the editor's menu", "material", "", {"editor menu", "Edit"},
      "-Undo, -Redo, |, Cut, Copy, Paste, Delete, |, Select All, |, Validate, Auto completion*, |, Comment code, "
      "Uncomment code, |, Insert color, Insert path, |, Export to HTML");
  row("the editor's menu after the bar", "edited", "", {"Edit", "editor menu"},
      "Undo, -Redo, |, -Cut, -Copy, Paste, -Delete, |, Select All, |, Validate");

  row("File over nothing", "empty", "", {"File"},
      "New Vmt, Open, -Save, -Save As..., -Close, |, -Properties, Batch conversion, |, Exit");
  row("File, a material as loaded", "material", "", {"File"},
      "New Vmt, Open, -Save, Save As..., Close, |, -Properties, Batch conversion, |, Exit");
  row("File, a changed material", "edited", "", {"File"},
      "New Vmt, Open, Save, Save As..., Close, |, -Properties, Batch conversion, |, Exit");
  row("File, a texture", "texture", "", {"File"},
      "New Vmt, Open, -Save, Save As..., Close, |, Properties, Batch conversion, |, Exit");
  // A failed open can still be closed, unlike the empty window, but cannot be saved under another
  // name.
  row("File, a texture that did not open", "failed", "", {"File"},
      "New Vmt, Open, -Save, -Save As..., Close, |, -Properties, Batch conversion, |, Exit");

  // The View menu over the 2D texture of a scene: only the zoom items and the animation submenu
  // differ between these rows.
  const auto view2d = [&row](const char* name, const char* scene, const char* extra, const char* zooms,
                             const char* animation) {
    // %1 takes the zoom items and %2 the animation submenu, both with their marks already written
    // in.
    row(name, scene, extra, {"View"},
        QStringLiteral("File System browser*, Control panel, |, 2D Mode*, 3D Mode, |, -3D Configurations[Lighting*, "
                       "Ground*, |, Box*, Sphere, Cylinder, Floor, Face, Wall, |, -CubeMap*], |, %1, Reset view, |, "
                       "Alpha channel*, %2")
            .arg(QLatin1String(zooms), QLatin1String(animation)));
  };
  view2d("View, a texture", "texture", "", "Zoom In, Zoom Out", "Animation[Play, Next frame, Previous frame]");
  view2d("View, playing", "playing", "", "Zoom In, Zoom Out", "Animation[Stop, -Next frame, -Previous frame]");
  view2d("View, last frame", "texture", "last frame", "Zoom In, Zoom Out", "Animation[Play, -Next frame, Previous frame]");
  view2d("View, first frame", "texture", "first frame", "Zoom In, Zoom Out", "Animation[Play, Next frame, -Previous frame]");
  view2d("View, widest zoom", "texture", "widest zoom", "-Zoom In, Zoom Out", "Animation[Play, Next frame, Previous frame]");
  view2d("View, smallest zoom", "texture", "smallest zoom", "Zoom In, -Zoom Out", "Animation[Play, Next frame, Previous frame]");
  view2d("View, one frame", "single", "", "Zoom In, Zoom Out", "-Animation[Play, -Next frame, -Previous frame]");
  row("View, 3D without a cube", "3d", "", {"View"},
      "File System browser*, Control panel, |, 2D Mode, 3D Mode*, |, 3D Configurations[Lighting*, Ground*, |, Box*, "
      "Sphere, Cylinder, Floor, Face, Wall, |, -CubeMap*], |, Zoom In, Zoom Out, Reset view, |, Alpha channel*, "
      "Animation[Play, Next frame, Previous frame]");
  // Differs from the row above in two places: CubeMap is enabled, and Animation is disabled.
  row("View, 3D with a cube", "cube 3d", "", {"View"},
      "File System browser*, Control panel, |, 2D Mode, 3D Mode*, |, 3D Configurations[Lighting*, Ground*, |, Box*, "
      "Sphere, Cylinder, Floor, Face, Wall, |, CubeMap*], |, Zoom In, Zoom Out, Reset view, |, Alpha channel*, "
      "-Animation[Play, -Next frame, -Previous frame]");
  row("View over nothing, all turned", "empty", "everything turned", {"View"},
      "File System browser, Control panel*, |, 2D Mode*, 3D Mode, |, -3D Configurations[Lighting, Ground, |, Box, "
      "Sphere, Cylinder, Floor*, Face, Wall, |, -CubeMap], |, -Zoom In, -Zoom Out, -Reset view, |, Alpha channel, "
      "-Animation[Play, -Next frame, -Previous frame]");

  row("the display's menu", "texture", "", {"display menu"},
      "Copy, |, Zoom In, Zoom Out, Reset view, |, Show in folder, Properties");
  // Only "Show in folder" differs from the row above, as an item in a package is no file of its
  // own on disk.
  row("the display's menu in a package", "package", "", {"display menu"},
      "Copy, |, Zoom In, Zoom Out, Reset view, |, -Show in folder, Properties");
  row("the display's menu after a failed open", "failed", "", {"display menu"},
      "Copy, |, Zoom In, Zoom Out, Reset view, |, -Show in folder, Properties");
}

}  // namespace

// Needs the QApplication that main() creates first. The result is zero when all rows pass, and
// main() adds it to the program's exit code.
int runMenuStateTest(int argc, char** argv) {
  MenuStateTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "menu_state_test.moc"
