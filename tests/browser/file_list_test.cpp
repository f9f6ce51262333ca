// The browser's list widget: rows, clicks as the user makes them, and the owner-drawn look.
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "file_list.h"

// QTEST_MAIN runs each private slot as a separate test, and each builds its own list, so no state
// passes between them.
class FileListTest : public QObject {
  Q_OBJECT

 private:
  static BrowserRows sampleRows() {
    return {{"*..", -1}, {"*maps", 4}, {">rock.vtf", 7}, {"<rock.vmt", 8}, {"#pak01_dir.vpk", -1}};
  }
  // A list on screen with the sample rows. The look function captures this, so a Shown must stay
  // where it was built.
  struct Shown {
    TFileListBox list;
    FileListLook look;
    TFileListBox* clicks = &list;
    Shown() {
      SetUpFileList(&list, [this] { return look; });
      SetListRows(&list, sampleRows());
      list.resize(240, 200);
      list.show();
    }
    QPoint rowCentre(int row) const { return list.visualItemRect(list.item(row)).center(); }
    // Through the window system's own double-click detection: press, release, press, double
    // click, release, as a real mouse makes them.
    void doubleClick(QPoint inViewport) {
      // The list is a top-level widget, so its own coordinates are also the window's; the viewport
      // point has to be mapped to them first. windowHandle() needs the list to have been shown.
      QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, list.viewport()->mapTo(&list, inViewport));
    }
  };

 private slots:
  void rowsKeepTheirItems() {
    QListWidget list;
    // Attached before the first fill, so the zero count below covers both fills and the selection:
    // neither helper may let currentRowChanged out.
    QSignalSpy changed(&list, &QListWidget::currentRowChanged);
    SetListRows(&list, sampleRows());
    QCOMPARE(ListRows(&list), sampleRows());
    QCOMPARE(list.currentRow(), -1);
    SelectListRow(&list, 2);
    QCOMPARE(list.currentRow(), 2);
    SetListRows(&list, {{"*..", -1}});
    QCOMPARE(list.count(), 1);
    QCOMPARE(changed.count(), 0);
    // An index past the end gives a row with empty text.
    QCOMPARE(ListRowAt(&list, 5).Text, QString());
  }

  void clicksAreTheUsersOnly() {
    Shown s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.list));
    QSignalSpy clicked(s.clicks, &TFileListBox::clicked);
    QSignalSpy doubled(s.clicks, &TFileListBox::doubleClicked);

    // Selection made by code must stay silent, even through plain setCurrentRow, so clicked cannot
    // simply follow currentRowChanged.
    SelectListRow(&s.list, 1);
    s.list.setCurrentRow(3);
    s.list.setCurrentRow(1);
    QCOMPARE(clicked.count(), 0);

    QTest::mouseClick(s.list.viewport(), Qt::LeftButton, {}, s.rowCentre(2));
    QCOMPARE(s.list.currentRow(), 2);
    QCOMPARE(clicked.count(), 1);
    // Clicking the selected row again opens it again.
    QTest::mouseClick(s.list.viewport(), Qt::LeftButton, {}, s.rowCentre(2));
    QCOMPARE(clicked.count(), 2);

    s.list.setFocus();
    // Moving by keyboard counts as a user's click too: row 2 to 3 brings the total to three.
    QTest::keyClick(&s.list, Qt::Key_Down);
    QCOMPARE(s.list.currentRow(), 3);
    QCOMPARE(clicked.count(), 3);

    // A double click on another row: one click for the selection change, one double click.
    clicked.clear();
    s.doubleClick(s.rowCentre(1));
    QCOMPARE(s.list.currentRow(), 1);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(clicked.count(), 1);

    // A drag opens the row where it ends.
    clicked.clear();
    // The drag touches rows 0, 1 and 2 but must give two clicks, not three.
    QTest::mousePress(s.list.viewport(), Qt::LeftButton, {}, s.rowCentre(0));
    QTest::mouseMove(s.list.viewport(), s.rowCentre(1));
    QTest::mouseMove(s.list.viewport(), s.rowCentre(2));
    QTest::mouseRelease(s.list.viewport(), Qt::LeftButton, {}, s.rowCentre(2));
    QCOMPARE(s.list.currentRow(), 2);
    QCOMPARE(clicked.count(), 2);

    // Below the last row nothing happens.
    clicked.clear();
    doubled.clear();
    // Three pixels above the viewport's bottom edge; the list's height has to leave this point
    // clear of the five rows.
    const QPoint below(20, s.list.viewport()->height() - 3);
    s.doubleClick(below);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(doubled.count(), 0);
  }

  void rowsDrawAsSpecified() {
    const QColor selection(200, 30, 40), selectionText(250, 250, 0);
    QListWidget list;
    // A fixed white base lets the pixel checks compare exactly, whatever the desktop theme.
    list.setPalette(QPalette(Qt::black, Qt::white));
    FileListLook look;
    look.selection = selection;
    look.selectionText = selectionText;
    // Captured by reference, so later edits to look reach the next painting. Nothing tells the
    // list about them, hence the repaint calls.
    SetUpFileList(&list, [&look] { return look; });
    SetListRows(&list, {{">aaa.vtf", -1}, {"*bbb", -1}, {"*ccc", -1}});
    list.resize(200, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const int height = FileListDelegate::RowHeight(list.font());
    QCOMPARE(list.visualItemRect(list.item(1)).height(), height);
    // Leaves room for a 16-pixel icon with two pixels to spare.
    QVERIFY(height >= 18);

    auto grab = [&list] { return list.viewport()->grab().toImage(); };
    // Scans columns from left to right and returns the first x holding a pixel unlike the
    // background, or -1 if there is none. y1 is excluded.
    auto inkStart = [](const QImage& image, int y0, int y1, int fromX, const QColor& back) {
      for (int x = fromX; x < image.width(); ++x)
        for (int y = y0; y < y1; ++y)
          if (image.pixelColor(x, y) != back) return x;
      return -1;
    };
    const QRect row1 = list.visualItemRect(list.item(1));

    look.icons = false;
    QImage plain = grab();
    const int textNoIcons = inkStart(plain, row1.top(), row1.bottom(), 0, Qt::white);
    look.icons = true;
    list.viewport()->repaint();
    QImage withIcons = grab();
    QCOMPARE(inkStart(withIcons, row1.top(), row1.bottom(), 0, Qt::white), row1.left() + 3);
    // The icon starts at 3 and is 16 wide, so it ends at 18; scanning from 20 passes it and finds
    // the text. Text at 4 without icons should then start at 22.
    const int textWithIcons = inkStart(withIcons, row1.top(), row1.bottom(), 20, Qt::white);
    QCOMPARE(textWithIcons - textNoIcons, 18);

    SelectListRow(&list, 2);
    list.viewport()->repaint();
    QImage selected = grab();
    const QRect row2 = list.visualItemRect(list.item(2));
    // Sampled near the right edge, beyond the short text, so the pixel shows the row's background.
    QCOMPARE(selected.pixelColor(row2.right() - 2, row2.center().y()), selection);
    QCOMPARE(selected.pixelColor(row1.right() - 2, row1.center().y()), QColor(Qt::white));

    // While a listing runs, row 0 shows as selected.
    look.busy = true;
    list.viewport()->repaint();
    QImage busy = grab();
    const QRect row0 = list.visualItemRect(list.item(0));
    QCOMPARE(busy.pixelColor(row0.right() - 2, row0.center().y()), selection);
  }

  void iconsArePainted() {
    for (RowIcon icon : {RowIcon::Folder, RowIcon::Texture, RowIcon::Material, RowIcon::Package}) {
      const QImage image = RowIconImage(icon);
      QCOMPARE(image.size(), QSize(16, 16));
      // Counts pixels with any alpha above zero. Out of 256, more than 60 must be painted, so a
      // blank or nearly blank icon fails.
      int opaque = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) opaque += image.pixelColor(x, y).alpha() > 0;
      QVERIFY(opaque > 60);
    }
  }
};

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
