// The browser's list widget: rows in and out of a QListWidget, the owner-drawn look with its
// icons, and clicks as the list's user makes them.
#pragma once

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QObject>
#include <QStyledItemDelegate>

#include <functional>

#include "browser.h"

// Replaces every row at once, each with its item index as Qt::UserRole; no row is selected
// and no signal of the list is emitted.
void SetListRows(QListWidget* list, const BrowserRows& rows);
BrowserRows ListRows(const QListWidget* list);
// The row at index, or an empty row with no kind when there is none.
BrowserRow ListRowAt(const QListWidget* list, int index);
// Selects a row (-1: none) without emitting any of the list's signals.
void SelectListRow(QListWidget* list, int index);

// The four 16 x 16 row pictures.
enum class RowIcon { Folder, Texture, Material, Package };
QImage RowIconImage(RowIcon icon);

// What the drawing needs from the rest of the program, asked at every paint.
struct FileListLook {
  bool icons = true;         // draw the row pictures
  bool busy = false;         // a listing runs: row 0 is drawn selected
  QColor selection;          // selection background; invalid: the palette's highlight
  QColor selectionText;      // selection text; invalid: the palette's highlighted text
  int rowHeight = 0;         // 0: RowHeight of the list's font
};

class FileListDelegate : public QStyledItemDelegate {
 public:
  explicit FileListDelegate(std::function<FileListLook()> look, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Row height for a font: the height of its text line, at least 18 pixels.
  static int RowHeight(const QFont& font);

 private:
  std::function<FileListLook()> look_;
  QImage icons_[4];
};

// The browser's list. Its two events are the user's: clicked for every selection change the
// user makes (a press on another row, a drag, arrow keys) and for a click on the selected row;
// doubleClicked for a double click on the selected row, whose second press and release make
// no click. A row selected by the program, however it is selected, makes neither.
class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int pressedRow_ = -1;
  int rowAfterPress_ = -1;
  bool pressedOnCurrent_ = false;
  bool swallowRelease_ = false;
};

// Prepares a list for the browser: single selection, no editing, uniform rows, the delegate.
void SetUpFileList(QListWidget* list, std::function<FileListLook()> look);
