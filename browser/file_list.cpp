/*
 * Fills, paints and handles input for the browser's list widget. SetListRows stores a row's whole
 * text, kind character included, and keeps a package item's index under Qt::UserRole; ListRowAt
 * puts the two together again. FileListDelegate paints from that same text and picks the icon by
 * its first character. TFileListBox compares the current row before and after an event to decide
 * when the user has picked something, carrying its state from press to release.
 */
#include "file_list.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

void SetListRows(QListWidget* list, const BrowserRows& rows) {
  // Clearing and refilling move the current row; with signals blocked, the list doesn't announce
  // this as a change.
  const QSignalBlocker blocker(list);
  // The former setting is put back at the end, so a caller that had already switched updates off
  // keeps them off.
  const bool updates = list->updatesEnabled();
  list->setUpdatesEnabled(false);
  list->clear();
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(rows.size()));
  for (const BrowserRow& row : rows) texts << row.Text;
  list->addItems(texts);
  // Rows with index -1 store nothing, and ListRowAt reads the missing value back as -1.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].ItemIndex >= 0) list->item(static_cast<int>(i))->setData(Qt::UserRole, rows[i].ItemIndex);
  list->setCurrentRow(-1);
  list->setUpdatesEnabled(updates);
}

BrowserRow ListRowAt(const QListWidget* list, int index) {
  // item() gives null for an index past the end, so that case and a negative index both return an
  // empty row.
  const QListWidgetItem* item = index >= 0 ? list->item(index) : nullptr;
  if (!item) return {};
  const QVariant stored = item->data(Qt::UserRole);
  return {item->text(), stored.isValid() ? stored.toInt() : -1};
}

BrowserRows ListRows(const QListWidget* list) {
  BrowserRows rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(ListRowAt(list, i));
  return rows;
}

void SelectListRow(QListWidget* list, int index) {
  const QSignalBlocker blocker(list);
  // An index outside the list, such as -1, leaves no current row.
  if (index >= 0 && index < list->count()) {
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index));
  } else {
    list->setCurrentRow(-1);
  }
  list->viewport()->update();
}

namespace {

void drawPage(QPainter& p, const QColor& fold) {
  QPainterPath page;
  // Points lie on half pixels so that the one-pixel outline fills whole pixels instead of being
  // smeared over two by antialiasing.
  page.moveTo(2.5, 0.5);
  page.lineTo(10.5, 0.5);
  page.lineTo(13.5, 3.5);
  page.lineTo(13.5, 15.5);
  page.lineTo(2.5, 15.5);
  page.closeSubpath();
  p.setPen(QColor(0x60, 0x60, 0x68));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.setBrush(fold);
  // The triangle fills the inner side of the cut corner between (10.5, 0.5) and (13.5, 3.5), which
  // reads as a folded edge.
  p.drawPolygon(QPolygonF({QPointF(10.5, 0.5), QPointF(10.5, 3.5), QPointF(13.5, 3.5)}));
}

QImage paintIcon(RowIcon icon) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  switch (icon) {
    case RowIcon::Folder:
      p.setPen(QColor(0xa0, 0x78, 0x10));
      p.setBrush(QColor(0xe8, 0xb8, 0x30));
      p.drawRoundedRect(QRectF(0.5, 2.5, 6, 3), 1, 1);
      p.setBrush(QColor(0xf8, 0xd0, 0x58));
      p.drawRoundedRect(QRectF(0.5, 4.5, 15, 10), 1, 1);
      break;
    case RowIcon::Texture: {
      drawPage(p, QColor(0xc8, 0xd8, 0xf0));
      QLinearGradient sky(0, 6, 0, 14);
      sky.setColorAt(0, QColor(0x40, 0x90, 0xe0));
      sky.setColorAt(1, QColor(0x40, 0xb0, 0x50));
      p.setPen(Qt::NoPen);
      p.setBrush(sky);
      p.drawRect(QRectF(4, 6, 8, 8));
      p.setBrush(QColor(0xf0, 0xd0, 0x40));
      p.drawEllipse(QRectF(8.5, 7, 2.5, 2.5));
      break;
    }
    case RowIcon::Material:
      drawPage(p, QColor(0xf0, 0xd8, 0xb8));
      p.setPen(QPen(QColor(0xb0, 0x50, 0x20), 1));
      // Draws four text lines, at y = 6, 8, 10 and 12; the third ends at 9.5 instead of 11.5, like
      // the short end of a paragraph.
      for (int y = 6; y <= 13; y += 2) p.drawLine(QPointF(4.5, y + 0.5), QPointF(y == 10 ? 9.5 : 11.5, y + 0.5));
      break;
    case RowIcon::Package:
      p.setPen(QColor(0x6a, 0x48, 0x20));
      p.setBrush(QColor(0xc8, 0x94, 0x58));
      p.drawRect(QRectF(1.5, 3.5, 13, 11));
      p.setBrush(QColor(0xa8, 0x74, 0x38));
      p.drawRect(QRectF(1.5, 1.5, 13, 3));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x50, 0x50, 0x58));
      // Six marks, at y = 2, 4 and so on to 12, run down the middle of the box.
      for (int y = 2; y < 14; y += 2) p.drawRect(QRectF(7, y, 2, 1));
      break;
  }
  return image;
}

}  // namespace

QImage RowIconImage(RowIcon icon) { return paintIcon(icon); }

FileListDelegate::FileListDelegate(std::function<FileListLook()> look, QObject* parent)
    : QStyledItemDelegate(parent), look_(std::move(look)) {
  // Icons are painted once and kept under their RowIcon value, which paint uses as the index. The
  // enum must therefore number its icons from 0 to 3; a fifth icon needs a larger bound here.
  for (int i = 0; i < 4; ++i) icons_[i] = paintIcon(static_cast<RowIcon>(i));
}

int FileListDelegate::RowHeight(const QFont& font) {
  // The sample mixes tall letters with descenders. The minimum of 18 leaves room for a 16-pixel
  // icon drawn one pixel down, which ends at 17.
  return std::max(18, QFontMetrics(font).boundingRect(QStringLiteral("ABCDQqgpy!^_|")).height());
}

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // A positive height from look_ wins; otherwise the height comes from the font.
  const int height = look_ ? look_().rowHeight : 0;
  // Rows are as wide as the list, as a list box's are; long names are cut at its edge.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width();
  return {width, height > 0 ? height : RowHeight(option.font)};
}

void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  try {
    const FileListLook look = look_ ? look_() : FileListLook{};
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect r = option.rect;
    // While busy, row 0 is painted as selected whatever the real selection is.
    const bool selected = (option.state & QStyle::State_Selected) || (look.busy && index.row() == 0);
    const QPalette& pal = option.palette;
    // An invalid colour in the look means "use the palette"; the text colour below follows the
    // same rule.
    const QColor back = selected ? (look.selection.isValid() ? look.selection : pal.color(QPalette::Highlight))
                                 : pal.color(QPalette::Base);
    const QColor fore = selected
                            ? (look.selectionText.isValid() ? look.selectionText : pal.color(QPalette::HighlightedText))
                            : pal.color(QPalette::Text);
    painter->save();
    painter->fillRect(r, back);
    if (look.icons && !text.isEmpty()) {
      switch (text.front().unicode()) {
        case '#':
          painter->drawImage(r.left() + 3, r.top(), icons_[int(RowIcon::Package)]);
          break;
        case '*':
          painter->drawImage(r.left() + 3, r.top(), icons_[int(RowIcon::Folder)]);
          break;
        case '<':
          painter->drawImage(r.left() + 2, r.top() + 1, icons_[int(RowIcon::Material)]);
          break;
        case '>':
          painter->drawImage(r.left() + 2, r.top() + 1, icons_[int(RowIcon::Texture)]);
          break;
        default:
          break;
      }
    }
    QString shown = text;
    // The kind character becomes a space instead of being removed, so "*maps" is drawn as " maps".
    // The check matters because an empty text has no first character to replace.
    if (!shown.isEmpty()) shown[0] = QLatin1Char(' ');
    painter->setFont(option.font);
    painter->setPen(fore);
    // An icon starts at most 3 pixels in and is 16 wide, so it ends at 19 and the text can begin
    // at 20.
    const QRect textRect = r.adjusted(look.icons ? 20 : 2, 1, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      // The item and focus options share only the QStyleOption base, so just that part is copied;
      // the background colour is set separately.
      focus.QStyleOption::operator=(option);
      focus.backgroundColor = back;
      const QWidget* widget = option.widget;
      QStyle* style = widget ? widget->style() : QApplication::style();
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  } catch (...) {
  }
}

void TFileListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QListWidget::mousePressEvent(event);
    return;
  }
  // Must be read before the base class handles the press, since that moves the current row.
  const int before = currentRow();
  swallowRelease_ = false;
  pressedRow_ = indexAt(event->position().toPoint()).row();
  pressedOnCurrent_ = pressedRow_ >= 0 && pressedRow_ == before;
  QListWidget::mousePressEvent(event);
  rowAfterPress_ = currentRow();
  // A press that changes the row counts as a click at once. A press on the row that was already
  // current is only remembered, and counts if the release lands on the same row.
  if (rowAfterPress_ != before && rowAfterPress_ >= 0) emit clicked();
}

void TFileListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int row = indexAt(event->position().toPoint()).row();
  // With row 3 current, pressing and releasing on 3 emits clicked here, while pressing 3 and
  // releasing elsewhere does not match.
  const bool sameRow = !swallowRelease_ && pressedOnCurrent_ && row == pressedRow_;
  // A drag that moved the selection opens where it ended.
  const bool dragged = !swallowRelease_ && currentRow() != rowAfterPress_ && currentRow() >= 0;
  swallowRelease_ = false;
  pressedOnCurrent_ = false;
  rowAfterPress_ = currentRow();
  if (sameRow || dragged) emit clicked();
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QListWidget::mouseDoubleClickEvent(event);
    return;
  }
  // Qt sends another release after the double click, and this keeps it from counting as a click.
  // It is set before the signal goes out, because a receiver may replace the rows or run queued
  // events before returning.
  swallowRelease_ = true;
  pressedOnCurrent_ = false;
  const int row = indexAt(event->position().toPoint()).row();
  // A double click on empty space gives row -1 and is dropped.
  if (row >= 0 && row == currentRow()) emit doubleClicked();
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
  const int before = currentRow();
  QListWidget::keyPressEvent(event);
  // Only keys that really move the current row count: an up arrow on the first row emits nothing.
  if (currentRow() != before && currentRow() >= 0) emit clicked();
}

void SetUpFileList(QListWidget* list, std::function<FileListLook()> look) {
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view may measure one row and use it for the rest, which holds because sizeHint ignores the
  // index.
  list->setUniformItemSizes(true);
  list->setTextElideMode(Qt::ElideNone);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lays the rows out again on a resize, so that their width follows the viewport.
  list->setResizeMode(QListView::Adjust);
  // setItemDelegate doesn't take ownership; the list deletes the delegate because it is its
  // parent.
  list->setItemDelegate(new FileListDelegate(std::move(look), list));
}
