// The batch window.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "convert.h"
#include "convert_windows.h"
#include "main_window_link.h"
#include "skin.h"

namespace {

constexpr int kRelFolderRole = Qt::UserRole;
constexpr int kFullPathRole = Qt::UserRole + 1;
constexpr int kMenuHeight = 32;
constexpr int kBottomHeight = 42;
constexpr int kBrowseWidth = 49, kBrowseHeight = 22;
const char* const kCaption = "Batch conversion";

// File rows: the full path on the list's colour or the selection colours, a separator line
// under unselected rows, and no focus rectangle.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(QListWidget* list, int rowHeight) : QStyledItemDelegate(list), list_(list), rowHeight_(rowHeight) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    try {
      const bool selected = option.state & QStyle::State_Selected;
      const QRect r = option.rect;
      const QPalette& palette = list_->palette();
      painter->fillRect(r, selected ? ToQColor(SkinSelectionColor) : palette.color(QPalette::Base));
      painter->setPen(selected ? ToQColor(SkinSelectionTextColor) : palette.color(QPalette::Text));
      painter->setFont(list_->font());
      painter->drawText(r.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                        index.data(kFullPathRole).toString());
      if (!selected) {
        painter->setPen(ToQColor(clBtnFace));
        painter->drawLine(0, r.bottom(), r.right(), r.bottom());
      }
    } catch (...) {
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight_);
    return size;
  }

 private:
  QListWidget* list_;
  int rowHeight_;
};

bool isTextureFile(const QFileInfo& info) { return info.isFile() && VC_HasVTFExtension(info.fileName()); }

}  // namespace

// ---- the list ----------------------------------------------------------------------------

TBatchList::TBatchList(QWidget* parent) : QListWidget(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(true);
}

void TBatchList::paintEvent(QPaintEvent* event) {
  if (!showsPlaceholder()) {
    QListWidget::paintEvent(event);
    return;
  }
  try {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const QString text = QString::fromLatin1(Link_DropFilesHere());
    const QFontMetrics metrics(font());
    painter.setPen(ToQColor(clGrayText));
    painter.drawText(width() / 2 - metrics.horizontalAdvance(text) / 2, height() / 2 - 16 + metrics.ascent(), text);
  } catch (...) {
  }
}

void TBatchList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TBatchList::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TBatchList::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  event->acceptProposedAction();
  emit dropped(paths);
}

void TBatchList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    emit deletePressed();
    return;
  }
  QListWidget::keyPressEvent(event);
}

// ---- the window --------------------------------------------------------------------------

TWin_Converter::TWin_Converter() {
  setObjectName(QStringLiteral("Win_Converter"));
  setWindowTitle(QString::fromLatin1(kCaption));
  setSizeGripEnabled(false);
  buildToolbar();
  buildList();
  buildBottom();
  buildMenus();
  CaptionTimer = new QTimer(this);
  CaptionTimer->setInterval(400);
  connect(CaptionTimer, &QTimer::timeout, this, &TWin_Converter::captionTick);
  resize(500, 379);
  setMinimumSize(500, 379);
  resize(800, 559);
  VC_ListClear();
}

void TWin_Converter::buildToolbar() {
  VexaMenu = new QWidget(this);
  VexaMenuBackground = new SkinImage(VexaMenu);
  VexaMenuBackground->setStretch(true);
  for (int x : {58, 178}) {
    auto* bevel = new QFrame(VexaMenu);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(x, 4, 2, 24);
  }
  struct Spec {
    SkinImageButton** button;
    const char* name;
    const char* caption;
    int x, width;
  };
  const Spec specs[] = {{&MIB_Begin, "MIB_Begin", Link_ButtonBegin(), 4, 49},
                        {&MIB_Add, "MIB_Add", Link_ButtonAdd(), 65, 54},
                        {&MIB_Remove, "MIB_Remove", Link_ButtonRemove(), 119, 54},
                        {&MIB_Clear, "MIB_Clear", Link_ButtonClear(), 185, 49}};
  for (const Spec& spec : specs) {
    auto* button = new SkinImageButton(SkinImageButton::Style::Menu, QString::fromLatin1(spec.caption), VexaMenu);
    button->setObjectName(QString::fromLatin1(spec.name));
    button->setBar(VexaMenuBackground);
    button->setGeometry(spec.x, 4, spec.width, 24);
    *spec.button = button;
  }
  connect(MIB_Begin, &SkinImageButton::clicked, this, [this] { toolbarClick(MIB_Begin); });
  connect(MIB_Add, &SkinImageButton::clicked, this, [this] { toolbarClick(MIB_Add); });
  connect(MIB_Remove, &SkinImageButton::clicked, this, &TWin_Converter::removeSelected);
  connect(MIB_Clear, &SkinImageButton::clicked, this, &TWin_Converter::clearList);
}

void TWin_Converter::buildList() {
  VexaFiles = new TBatchList(this);
  VexaFiles->setObjectName(QStringLiteral("VexaFiles"));
  VexaFiles->setItemDelegate(new RowDelegate(VexaFiles, Link_FileListRowHeight()));
  connect(VexaFiles, &TBatchList::dropped, this, &TWin_Converter::addDropped);
  connect(VexaFiles, &TBatchList::deletePressed, this, [this] {
    if (MIB_Remove->isEnabled()) removeSelected();
  });
  connect(VexaFiles, &QListWidget::itemSelectionChanged, this, &TWin_Converter::VC_ValidateControls);
  connect(VexaFiles, &QListWidget::currentRowChanged, this, &TWin_Converter::VC_ValidateControls);
}

void TWin_Converter::buildBottom() {
  VexaBottom = new QWidget(this);
  VexaBev001 = new QWidget(VexaBottom);
  VexaBev001->setAutoFillBackground(true);
  VexaDDec12 = new SkinImage(VexaBottom);
  VexaSetEdit4 = new QLineEdit(VexaBottom);
  VexaSetEdit4->setObjectName(QStringLiteral("VexaSetEdit4"));
  VexaSetEdit4->setFrame(false);
  VexaSetEdit4->setFont(QFont(QStringLiteral("Tahoma"), 8));
  VexaSetEdit4->setPlaceholderText(QString::fromLatin1(Link_OutputFolderHint()));
  VexaSetEdit4->setFixedHeight(17);
  connect(VexaSetEdit4, &QLineEdit::textChanged, this, &TWin_Converter::VC_ValidateControls);
  VexaDDec13 = new SkinImageButton(SkinImageButton::Style::Right, QStringLiteral("..."), VexaBottom);
  VexaDDec13->setObjectName(QStringLiteral("VexaDDec13"));
  VexaDDec13->resize(kBrowseWidth, kBrowseHeight);
  connect(VexaDDec13, &SkinImageButton::clicked, this, &TWin_Converter::chooseOutputFolder);
}

void TWin_Converter::buildMenus() {
  PM_Add = new QMenu(this);
  connect(PM_Add->addAction(QStringLiteral("Add files...  ")), &QAction::triggered, this, &TWin_Converter::addFiles);
  PM_Add->addSeparator();
  connect(PM_Add->addAction(QStringLiteral("Add folder...  ")), &QAction::triggered, this,
          &TWin_Converter::addFolder);
  PM_Begin = new QMenu(this);
  const std::pair<const char*, uint8_t> formats[] = {{"Windows Bitmap (BMP)", OutputBMP},
                                                     {"Truevision Targa (TGA)", OutputTGA},
                                                     {"JPEG Files (JPG)", OutputJPEG},
                                                     {"Microsoft DirectDraw Surface (DDS)", OutputDDS}};
  int tag = 1;
  for (auto [caption, format] : formats) {
    QAction* action = PM_Begin->addAction(QString::fromLatin1(caption));
    action->setData(tag++);
    connect(action, &QAction::triggered, this, [this, format] { startConversion(format); });
  }
}

void TWin_Converter::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width(), h = height();
  VexaMenu->setGeometry(0, 0, w, kMenuHeight);
  VexaMenuBackground->setGeometry(0, 0, w, kMenuHeight);
  SkinFlatBar(*VexaMenuBackground);
  for (SkinImageButton* button : {MIB_Begin, MIB_Add, MIB_Remove, MIB_Clear}) button->paintLook(button->look());
  VexaBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
  VexaFiles->setGeometry(0, kMenuHeight, w, h - kMenuHeight - kBottomHeight);
  VexaBev001->setGeometry(0, 0, w, 1);
  QPalette line = VexaBev001->palette();
  line.setColor(QPalette::Window, ToQColor(ShadeColor(cl3DLight, 10)));
  VexaBev001->setPalette(line);
  const int frameTop = kBottomHeight / 2 - kBrowseHeight / 2;
  const int frameWidth = w - 10 - (kBrowseWidth + 10);
  VexaDDec12->setGeometry(10, frameTop, frameWidth, kBrowseHeight);
  SkinFrame(*VexaDDec12, clWindow);
  VexaSetEdit4->setGeometry(10 + 4, frameTop + 3, frameWidth - 8, 17);
  VexaDDec13->move(10 + frameWidth - 2, frameTop);
  VexaFiles->viewport()->update();
}

void TWin_Converter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  setFont(Link_MainFont());
  StopScan = false;
  VexaSetEdit4->clear();
  VC_ListClear();
  VC_ValidateControls();
  Link_CentreOnMainWindow(this);
  setWindowTitle(QString::fromLatin1(kCaption));
  CaptionTimer->stop();
  VexaDDec13->paintLook(1);
  for (SkinImageButton* button : {MIB_Begin, MIB_Add, MIB_Remove, MIB_Clear}) {
    button->setTag(0);
    button->paintLook(1);
  }
}

void TWin_Converter::done(int result) {
  StopScan = true;
  CaptionTimer->stop();
  waitingDrops_.clear();
  VC_ListClear();
  Link_BatchWindowClosed();
  QDialog::done(result);
}

// ---- rows --------------------------------------------------------------------------------

QList<BatchListItem> TWin_Converter::rows() const {
  QList<BatchListItem> items;
  if (VexaFiles->showsPlaceholder()) return items;
  items.reserve(VexaFiles->count());
  for (int row = 0; row < VexaFiles->count(); ++row) {
    const QListWidgetItem* item = VexaFiles->item(row);
    items.append({item->data(kRelFolderRole).toString(), item->data(kFullPathRole).toString()});
  }
  return items;
}

QString TWin_Converter::outputFolder() const {
  QString text = VexaSetEdit4->text().trimmed();
  if (text.isEmpty()) return {};
  if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) text = QDir::homePath() + text.mid(1);
  return QDir::cleanPath(QFileInfo(text).absoluteFilePath());
}

void TWin_Converter::VC_ListClear() {
  VexaFiles->clear();
  auto* placeholder = new QListWidgetItem(BatchPlaceholderRow);
  placeholder->setFlags(Qt::NoItemFlags);
  VexaFiles->addItem(placeholder);
  VexaFiles->setTag(0);
  VexaFiles->viewport()->update();
}

void TWin_Converter::VC_ListAdd(const BatchListItem& row) {
  if (VexaFiles->tag() == 0) {
    VexaFiles->clear();
    VexaFiles->setTag(1);
  }
  auto* item = new QListWidgetItem(VC_RowText(row));
  item->setData(kRelFolderRole, row.relFolder);
  item->setData(kFullPathRole, row.fullPath);
  VexaFiles->addItem(item);
}

void TWin_Converter::VC_ValidateControls() {
  if (scanning()) return;  // the scan gives the controls back at its end
  if (VexaFiles->count() == 0) VC_ListClear();
  const bool hasFiles = VexaFiles->count() > 0 && VexaFiles->tag() != 0;
  const QString folder = outputFolder();
  MIB_Begin->setEnabled(hasFiles && !folder.isEmpty() && QFileInfo(folder).isDir());
  // The focused row enables Remove, which then deletes the selected rows (maybe none).
  MIB_Remove->setEnabled(hasFiles && VexaFiles->currentRow() >= 0);
  MIB_Clear->setEnabled(hasFiles);
  for (SkinImageButton* button : {MIB_Begin, MIB_Remove, MIB_Clear}) button->paintLook(1);
}

// ---- adding ------------------------------------------------------------------------------

void TWin_Converter::addFiles() {
  const QStringList names = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                          QStringLiteral("Valve Texture File (*.vtf *.VTF)"));
  for (const QString& name : names)
    if (isTextureFile(QFileInfo(name))) VC_ListAdd({QString(), QFileInfo(name).absoluteFilePath()});
  VC_ValidateControls();
}

void TWin_Converter::addFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, QString());
  if (!folder.isEmpty()) VC_AddFolder(folder, true);
}

void TWin_Converter::addDropped(const QStringList& paths) {
  if (scanning()) {
    waitingDrops_ += paths;
    return;
  }
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (isTextureFile(info))
      VC_ListAdd({QString(), info.absoluteFilePath()});
    else if (info.isDir())
      VC_AddFolder(info.absoluteFilePath(), true);
  }
  raise();
  activateWindow();
  VC_ValidateControls();
}

void TWin_Converter::lockForScan(bool locked) {
  for (QWidget* control : std::initializer_list<QWidget*>{MIB_Begin, MIB_Add, MIB_Remove, MIB_Clear, VexaDDec13,
                                                          VexaSetEdit4})
    control->setEnabled(!locked);
  VexaFiles->setUpdatesEnabled(!locked);
  if (locked) {
    captionStep_ = 0;
    CaptionTimer->start();
  } else {
    CaptionTimer->stop();
    setWindowTitle(QString::fromLatin1(kCaption));
  }
}

void TWin_Converter::VC_AddFolder(const QString& folder, bool recurse) {
  if (++scanDepth_ == 1) lockForScan(true);
  ScanHooks hooks;
  hooks.add = [this](const BatchListItem& row) {
    if (!StopScan) VC_ListAdd(row);
  };
  hooks.stop = [] { return StopScan; };
  hooks.pump = [] { QCoreApplication::processEvents(); };
  try {
    VC_ScanFolder(folder, recurse, hooks);
  } catch (...) {
  }
  if (--scanDepth_ > 0) return;
  lockForScan(false);
  VC_ValidateControls();
  if (VexaFiles->tag() != 0) VexaFiles->setCurrentRow(VexaFiles->count() - 1, QItemSelectionModel::NoUpdate);
  if (!waitingDrops_.isEmpty() && !StopScan) addDropped(std::exchange(waitingDrops_, {}));
}

void TWin_Converter::captionTick() {
  static const char* const dots[] = {"", " .", " . .", " . . .", " . . . ."};
  if (captionStep_ > 4) captionStep_ = 0;
  setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" - ") + QString::fromLatin1(Link_Scanning()) +
                 QString::fromLatin1(dots[captionStep_]));
  ++captionStep_;
}

// ---- toolbar -----------------------------------------------------------------------------

void TWin_Converter::toolbarClick(SkinImageButton* button) {
  const QString caption = button->caption();
  QMenu* menu = caption.startsWith(QLatin1Char('A')) ? PM_Add : caption.startsWith(QLatin1Char('B')) ? PM_Begin : nullptr;
  if (menu) menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TWin_Converter::removeSelected() {
  QList<int> selected;
  for (const QModelIndex& index : VexaFiles->selectionModel()->selectedIndexes()) selected.append(index.row());
  std::sort(selected.begin(), selected.end(), std::greater<>());
  for (int row : selected) delete VexaFiles->takeItem(row);
  VC_ValidateControls();
  MIB_Remove->setEnabled(false);
  MIB_Remove->paintLook(1);
}

void TWin_Converter::clearList() {
  VC_ListClear();
  VC_ValidateControls();
}

void TWin_Converter::chooseOutputFolder() {
  QString folder = QFileDialog::getExistingDirectory(this, QString());
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  VexaSetEdit4->setText(folder);
  VexaSetEdit4->end(false);
  VexaFiles->setFocus();
}

void TWin_Converter::startConversion(uint8_t format) {
  OutputFormat = format;
  if (!Win_ConvertDialog) return;
  Win_ConvertDialog->run({rows(), outputFolder(), format});
}
