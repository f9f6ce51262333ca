// The properties window: the header values, the flags as a ticked list, the thumbnail at four
// sizes and the resource report as a table that can be copied as text.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "cp1252.h"
#include "infowin.h"
#include "messages.h"
#include "pending_windows.h"
#include "properties_info.h"
#include "skin.h"
#include "texlib.h"
#include "vantor.h"

namespace {

struct GeneralRow {
  const char* label;
  int top;
  const char* name;
};
// The order is shared by GeneralEdits and the texts in fillGeneral, so a row added or moved here
// must change there too. The gap between 64 and 104 holds the line that addBevel draws at 91.
constexpr GeneralRow kGeneralRows[14] = {
    {"Name:", 16, "VexaEdit1"},      {"Path:", 40, "VexaEdit2"},       {"Size:", 64, "VexaEdit12"},
    {"Version:", 104, "VexaEdit3"},  {"Width:", 128, "VexaEdit4"},     {"Height:", 152, "VexaEdit5"},
    {"Format:", 176, "VexaEdit6"},   {"Frames:", 200, "VexaEdit7"},    {"Start Frame:", 224, "VexaEdit8"},
    {"Faces:", 248, "VexaEdit9"},    {"Slices:", 272, "VexaEdit15"},   {"Mipmaps:", 296, "VexaEdit11"},
    {"Bumpmap:", 320, "VexaEdit13"}, {"Reflectivity:", 344, "VexaEdit14"}};

// The thumbnail's four images: name, side, left, top (their bottoms line up at 168).
struct ThumbBox {
  const char* name;
  int side, left, top;
};
constexpr ThumbBox kThumbBoxes[4] = {
    {"VexaImg01", 16, 256, 152}, {"VexaImg02", 32, 192, 136}, {"VexaImg03", 48, 112, 120}, {"VexaImg04", 64, 16, 104}};

// One row per flag bit, from bit 0 to bit 29.
constexpr int kFlagRows = 30;

// The rows of both tables: the font's text height and 3 pixels.
int tableRowHeight(const QFont& font) { return QFontMetrics(font).height() + 3; }

void setBackground(QWidget* w, TColor color) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  w->setPalette(pal);
}

QLineEdit* addRow(QWidget* page, const char* label, int top, const char* name) {
  auto* caption = new QLabel(QString::fromLatin1(label), page);
  caption->setGeometry(16, top, 80, 17);
  caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* edit = new QLineEdit(QString::fromLatin1(TWin_Properties::kUnfilled), page);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(96, top, 224, 17);
  // The user cannot change the value but can still select and copy it.
  edit->setReadOnly(true);
  edit->setFrame(false);
  edit->setTextMargins(0, 0, 0, 0);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, ToQColor(clBtnFace));
  edit->setPalette(pal);
  return edit;
}

void addBevel(QWidget* page, const char* name) {
  auto* line = new QWidget(page);
  line->setObjectName(QString::fromLatin1(name));
  line->setGeometry(16, 91, 305, 1);
  setBackground(line, ShadeColor(cl3DLight, 10));
}

// Builds a scrolling page around one picture. The printer comes back through the reference, so the
// caller's member points to it, and setWidget hands its ownership to the scroll area. Because the
// area does not resize its widget, the update methods have to resize the printer themselves.
QScrollArea* addPrinterPage(QWidget* page, const char* areaName, SkinImage*& printer, const char* printerName) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(page);
  area->setObjectName(QString::fromLatin1(areaName));
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setWidgetResizable(false);
  setBackground(area->viewport(), clWindow);
  printer = new SkinImage;
  printer->setObjectName(QString::fromLatin1(printerName));
  area->setWidget(printer);
  layout->addWidget(area);
  return area;
}

QString formatName(int32_t format) {
  std::string name;
  VTF_FormatName(format, name);
  return QString::fromStdString(name);
}

// Uses the system's decimal sign but no thousands separators: 1234.5 with two decimals becomes
// "1234.50" where the sign is a point.
QString decimal(double value, int decimals) {
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

// Passed to the report reader as its text decoder. It turns Windows-1252 bytes into UTF-8, the
// encoding fillResources expects when it makes QStrings.
std::string decodeAnsi(std::string_view bytes) {
  return cp1252::toUnicode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))).toStdString();
}

// Text at a GDI text position (the top of its cell).
void drawTextAt(QPainter& p, int x, int y, const QString& text) { p.drawText(x, y + p.fontMetrics().ascent(), text); }

// A line with the platform's rule: every pixel from the start up to, not including, the end.
void drawLineExcludingEnd(QImage& image, int x0, int y0, int x1, int y1, QRgb color) {
  // Bresenham's method: err holds the balance between the two directions and decides whether x, y
  // or both advance. From (8, 9) to (12, 13) both advance each time, which sets (8, 9), (9, 10),
  // (10, 11) and (11, 12) but not (12, 13).
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx - dy;
  // A line whose start equals its end sets no pixel.
  while (x0 != x1 || y0 != y1) {
    // Points outside the image are skipped, since setPixel must not be given them.
    if (image.rect().contains(x0, y0)) image.setPixel(x0, y0, color);
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Nine points make eight joined lines, with y as the top of the row. A line leaves out its end,
// which the next one sets as its start; the final point (19, 4) therefore stays unset.
void drawTick(QImage& image, int y, QRgb color) {
  static constexpr int kPoints[9][2] = {{8, 9}, {12, 13}, {19, 6}, {19, 5}, {12, 12},
                                        {8, 8}, {9, 8},   {12, 11}, {19, 4}};
  for (int i = 0; i + 1 < 9; ++i)
    drawLineExcludingEnd(image, kPoints[i][0], y + kPoints[i][1], kPoints[i + 1][0], y + kPoints[i + 1][1], color);
}

// The pages' client area, known before a hidden page is laid out.
QSize pageSize(const QTabWidget* pages) {
  // Computed from the tab widget's own size and the tab bar's hint. A widget 394 high with a
  // 24-pixel bar gives pages 370 high.
  return {pages->width(), pages->height() - pages->tabBar()->sizeHint().height()};
}

// The printer's size: at least the scroll box's client area, as wide as the client area is
// once a vertical scroll bar has taken its part.
QSize printerSize(const QTabWidget* pages, const QScrollArea* area, int contentHeight) {
  // Taking off the scroll bar's width keeps a horizontal bar from appearing too. With a 337 x 370
  // client area, content 481 high and a 15-pixel bar, the result is 322 x 481. The width stays at
  // least 1, because a QImage without width is null and cannot be painted on.
  const QSize client = pageSize(pages);
  const int height = std::max(contentHeight, client.height());
  int width = client.width();
  if (height > client.height()) width -= area->verticalScrollBar()->sizeHint().width();
  return {std::max(width, 1), height};
}

}  // namespace

// Measures the part before the first "=" in the report lines; lines without one are ignored. An
// empty report gives 25. The result depends on ResourceLines, so those must be filled before the
// table is drawn.
int VP_NameColumnWidth() {
  const QFont font = Win_Vantor ? Win_Vantor->font() : (Win_Properties ? Win_Properties->font() : QFont());
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& line : ResourceLines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0) widest = std::max(widest, metrics.horizontalAdvance(line.left(eq)));
  }
  return widest + 25;
}

TWin_Properties::TWin_Properties() {
  setObjectName(QStringLiteral("Win_Properties"));
  setWindowTitle(QString::fromLatin1(Ka_StringsConst::SPropertiesCaption));
  setFixedSize(337, 440);
  setBackground(this, clBtnFace);
  if (Win_Vantor) setFont(Win_Vantor->font());

  VexaPC1 = new QTabWidget(this);
  VexaPC1->setObjectName(QStringLiteral("VexaPC1"));
  VexaPC1->setGeometry(0, 0, 337, 394);
  VexaPC1->setDocumentMode(true);
  // Four tabs side by side in the window's width, as narrow as their captions.
  VexaPC1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 3px; margin-right: 1px; border: 1px solid palette(mid);"
                     " border-bottom: none; background: palette(button); }"
                     "QTabBar::tab:selected { background: palette(window); }"));
  VexaPC1->setUsesScrollButtons(false);
  QWidget* pages[4];
  const char* captions[4] = {" General ", " Image flags ", " Thumbnail ", " Resource "};
  for (int i = 0; i < 4; ++i) {
    // Created without a parent, because addTab gives the page to the tab widget.
    pages[i] = new QWidget;
    pages[i]->setObjectName(QStringLiteral("VexaTab%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    setBackground(pages[i], clBtnFace);
    VexaPC1->addTab(pages[i], QString::fromLatin1(captions[i]));
  }

  for (int i = 0; i < 14; ++i)
    GeneralEdits[i] = addRow(pages[0], kGeneralRows[i].label, kGeneralRows[i].top, kGeneralRows[i].name);
  addBevel(pages[0], "VexaBev002");

  VexaScrollBar1 = addPrinterPage(pages[1], "VexaScrollBar1", VexaFlagsPrinter, "VexaFlagsPrinter");

  VexaEdit001 = addRow(pages[2], "Width:", 16, "VexaEdit001");
  VexaEdit002 = addRow(pages[2], "Height:", 40, "VexaEdit002");
  VexaEdit003 = addRow(pages[2], "Format:", 64, "VexaEdit003");
  addBevel(pages[2], "VexaBev001");
  for (int i = 0; i < 4; ++i) {
    VexaImgs[i] = new SkinImage(pages[2]);
    VexaImgs[i]->setObjectName(QString::fromLatin1(kThumbBoxes[i].name));
    VexaImgs[i]->setGeometry(kThumbBoxes[i].left, kThumbBoxes[i].top, kThumbBoxes[i].side, kThumbBoxes[i].side);
  }

  VexaScrollBar = addPrinterPage(pages[3], "VexaScrollBar", VexaResourcePrinter, "VexaResourcePrinter");
  PM_RESDysp = new QMenu(this);
  PM_RESDysp->setObjectName(QStringLiteral("PM_RESDysp"));
  PMI_01 = PM_RESDysp->addAction(QStringLiteral("Copy information"));
  PMI_01->setObjectName(QStringLiteral("PMI_01"));
  connect(PMI_01, &QAction::triggered, this, &TWin_Properties::PMI_01Click);
  // Without this policy the printer would not emit the signal connected below.
  VexaResourcePrinter->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in the printer's coordinates, which include the scrolled-off part, and
  // popup wants screen coordinates. The menu item is enabled or disabled just before the menu
  // opens.
  connect(VexaResourcePrinter, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PM_RESDyspPopup();
    PM_RESDysp->popup(VexaResourcePrinter->mapToGlobal(pos));
  });

  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("VexaBottomPanel"));
  bottom->setGeometry(0, 394, 337, 46);
  auto* background = new SkinImage(bottom);
  background->setObjectName(QStringLiteral("VexaBottomBackground"));
  background->setGeometry(0, 0, 337, 46);
  background->setStretch(true);
  SkinPanel(*background);
}

// The texture is read again at each show, so the pages match what is open at that moment. The
// window also returns to the first tab.
void TWin_Properties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    VP_GetInfo();
    VexaPC1->setCurrentIndex(0);
    VexaPC1->setFocus();
    CentreOnMainWindow(this);
  } catch (...) {
  }
}

// Both tables are redrawn after their data is emptied; otherwise the old pictures would remain in
// the printers.
void TWin_Properties::clearPages() {
  const QString unfilled = QString::fromLatin1(kUnfilled);
  for (QLineEdit* edit : GeneralEdits) edit->setText(unfilled);
  for (QLineEdit* edit : {VexaEdit001, VexaEdit002, VexaEdit003}) edit->setText(unfilled);
  for (SkinImage* image : VexaImgs) {
    image->setPicture(QImage());
    // Stays hidden until fillThumbnail has decoded pixels to show.
    image->hide();
  }
  ImageFlags = 0;
  ResourceLines.clear();
  VP_FlagsUpdateImage();
  VP_ResourcesUpdateImage();
}

void TWin_Properties::VP_GetInfo() {
  // A fill that stops early leaves nothing of the texture described before.
  clearPages();
  // The library's functions are pointers, so the bind function is tested before it is called.
  if (!VTFState.Loaded || !VTFLibProcs.vlBindImage) return;
  try {
    // The library reads from the image bound last, so binding has to come before the three fill
    // steps. If it fails, the pages keep their cleared state.
    if (!VTFLibProcs.vlBindImage(VTFState.Image)) return;
    fillGeneral();
    // Has to follow fillGeneral, which stores the flags this picture is drawn from.
    VP_FlagsUpdateImage();
    fillThumbnail();
    fillResources();
  } catch (...) {
  }
}

void TWin_Properties::fillGeneral() {
  const infowin::HeaderInfo h = infowin::readHeaderInfo(VTFLibProcs);
  // Same order as kGeneralRows, since the loop below pairs text and edit by index. Version 7 and 2
  // gives "7.2".
  const QString texts[14] = {
      VTFState.FileName,
      VTFState.FilePath,
      VTFState.FileSizeText,
      QString::number(h.majorVersion) + QLatin1Char('.') + QString::number(h.minorVersion),
      QString::number(h.width),
      QString::number(h.height),
      formatName(h.format),
      QString::number(h.frames),
      QString::number(infowin::shownStartFrame(h)),
      QString::number(h.faces),
      QString::number(h.depth),
      QString::number(h.mipmaps),
      decimal(h.bumpmapScale, 2),
      QLatin1Char('[') + decimal(h.reflectivity[0], 3) + QLatin1String("   ") + decimal(h.reflectivity[1], 3) +
          QLatin1String("   ") + decimal(h.reflectivity[2], 3) + QLatin1Char(']')};
  for (int i = 0; i < 14; ++i) GeneralEdits[i]->setText(texts[i]);
  // Kept outside the window object, where VP_FlagsUpdateImage reads it.
  ImageFlags = h.flags;
}

// Size and format are written even when the pixels could not be decoded; in that case the four
// images stay hidden as clearPages left them.
void TWin_Properties::fillThumbnail() {
  const infowin::ThumbnailInfo t = infowin::readThumbnail(VTFLibProcs);
  if (!t.present) {
    // "Unknow" is the window's own word for a missing thumbnail's format.
    VexaEdit001->setText(QStringLiteral("0"));
    VexaEdit002->setText(QStringLiteral("0"));
    VexaEdit003->setText(QStringLiteral("Unknow"));
    return;
  }
  VexaEdit001->setText(QString::number(t.width));
  VexaEdit002->setText(QString::number(t.height));
  VexaEdit003->setText(formatName(t.format));
  // Pixels that did not decode are not shown.
  if (t.rgba.empty()) return;
  // This QImage uses the bytes of t.rgba without copying them, at 4 bytes a pixel, so a 16-pixel
  // row takes 64 bytes. The conversion below makes an image with its own memory, which the
  // pictures can keep after t is gone.
  const QImage rgba(t.rgba.data(), static_cast<int>(t.width), static_cast<int>(t.height),
                    static_cast<qsizetype>(t.width) * 4, QImage::Format_RGBA8888);
  const QImage rgb = rgba.convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < 4; ++i) {
    const int side = kThumbBoxes[i].side;
    // The proportions are kept, so a 16 x 8 thumbnail becomes 64 x 32 in the largest box. The fast
    // transformation repeats pixels instead of smoothing them.
    VexaImgs[i]->setPicture(rgb.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation));
    VexaImgs[i]->show();
  }
}

void TWin_Properties::fillResources() {
  // The separator and the decoder are handed to the reader, which leaves the locale and the code
  // page to this window.
  infowin::ReportFormat format;
  format.groupSeparator = QLocale::system().groupSeparator().toStdString();
  format.decodeText = decodeAnsi;
  const std::vector<std::string> lines = infowin::readResourceReport(VTFLibProcs, format);
  ResourceLines.clear();
  for (const std::string& line : lines) ResourceLines << QString::fromStdString(line);
  // Redrawn after the lines are stored, because both the column width and the rows come from
  // ResourceLines.
  VP_ResourcesUpdateImage();
}

// Draws in three passes: grid lines, ticks, then names. It works without a texture too, since
// ImageFlags is then 0 and no tick is drawn.
void TWin_Properties::VP_FlagsUpdateImage() {
  const int rowHeight = tableRowHeight(font());
  const QSize size = printerSize(VexaPC1, VexaScrollBar1, kFlagRows * rowHeight + 1);
  QImage image(size, QImage::Format_RGB32);
  image.fill(ToQColor(clWindow));
  {
    // This painter's block closes before drawTick writes straight into the image's pixels; a
    // second painter then adds the names.
    QPainter p(&image);
    // The grid goes on below the last flag when the page is taller than the list. With rows of 16
    // and a height of 481, k runs from 1 to 29.
    for (int k = 1; k <= size.height() / rowHeight - 1; ++k)
      p.fillRect(0, k * rowHeight, size.width(), 1, ToQColor(clBtnFace));
  }
  const QRgb tick = ToQColor(clWindowFrame).rgb();
  // Bit i belongs to row i: the flag value 4 is bit 2, so with rows of 16 its tick is placed from
  // y = 32.
  for (int i = 0; i < kFlagRows; ++i)
    if (ImageFlags & (1u << i)) drawTick(image, i * rowHeight, tick);
  {
    QPainter p(&image);
    p.setFont(font());
    p.setPen(ToQColor(clWindowText));
    for (int i = 0; i < kFlagRows; ++i) {
      std::string name;
      VTF_FlagName(1u << i, name);
      // The ticks reach x = 19, so names starting at 35 stay clear of them.
      drawTextAt(p, 35, i * rowHeight + 2, QString::fromStdString(name));
    }
  }
  VexaFlagsPrinter->resize(size);
  VexaFlagsPrinter->setPicture(image);
}

// Turns the report lines into a picture with one row a line, plus a spare row at the end. With no
// lines it still produces an empty grid of the page's size, which is what clearPages relies on.
void TWin_Properties::VP_ResourcesUpdateImage() {
  const QFontMetrics metrics(font());
  const int rowHeight = tableRowHeight(font());
  const int nameColumn = VP_NameColumnWidth();
  const QSize size = printerSize(VexaPC1, VexaScrollBar, (static_cast<int>(ResourceLines.size()) + 1) * rowHeight + 1);
  const int width = size.width();
  QImage image(size, QImage::Format_RGB32);
  image.fill(ToQColor(clWindow));
  QPainter p(&image);
  p.setFont(font());
  // Drawn first so that headings can paint over the grid. The last lines may fall below the image,
  // where the painter clips them.
  for (int k = 1; k <= size.height() / rowHeight + 1; ++k) p.fillRect(0, k * rowHeight, width, 1, ToQColor(clBtnFace));
  const QColor headerLine = ToQColor(ShadeColor(cl3DLight, 10));
  for (int i = 0; i < ResourceLines.size(); ++i) {
    const std::string line = ResourceLines[i].toStdString();
    const int y = i * rowHeight;
    p.setPen(ToQColor(clWindowText));
    switch (infowin::lineKind(line)) {
      // Leaves the row empty apart from the grid.
      case infowin::LineKind::Separator:
        break;
      case infowin::LineKind::Pair: {
        const infowin::NameValue pair = infowin::splitPair(line);
        drawTextAt(p, 5, y + 2, QString::fromStdString(pair.name));
        // With a widest name of 100 pixels, nameColumn is 125 and values start at 135, 30 pixels
        // after that name's end.
        drawTextAt(p, nameColumn + 10, y + 3, QString::fromStdString(pair.value));
        break;
      }
      case infowin::LineKind::Header: {
        p.fillRect(0, y, width, 1, headerLine);
        p.fillRect(0, y + rowHeight, width, 1, headerLine);
        // Below the first row the band starts one pixel down, which keeps the heading's upper line
        // visible: row 2 with rows of 16 has its line at 32 and its band from 33. The first row's
        // band starts at the very top instead.
        const TRect band = y == 0 ? TRect{0, 0, width, rowHeight} : TRect{0, y + 1, width, y + rowHeight};
        GradientV(p, band, clBtnFace, ShadeColor(clBtnFace, 4));
        p.setPen(ToQColor(clWindowText));
        const QString text = ResourceLines[i];
        // Half the text's width is taken from the middle: a 100-pixel heading in a 322-pixel table
        // starts at 161 - 50 = 111.
        drawTextAt(p, width / 2 - metrics.horizontalAdvance(text) / 2, y + 2, text);
        break;
      }
    }
  }
  // The painter is ended before the image is handed over, so nothing still paints on it when the
  // printer takes it.
  p.end();
  VexaResourcePrinter->resize(size);
  VexaResourcePrinter->setPicture(image);
}

// Decided at each opening, because the report changes with the texture.
void TWin_Properties::PM_RESDyspPopup() { PMI_01->setEnabled(infowin::canCopyReport(ResourceLines.size())); }

// Copies the stored lines, not the picture, so the text includes rows scrolled out of view. A
// failure is dropped here and the window stays open.
void TWin_Properties::PMI_01Click() {
  try {
    std::vector<std::string> lines;
    for (const QString& line : ResourceLines) lines.push_back(line.toStdString());
    QApplication::clipboard()->setText(QString::fromStdString(infowin::reportText(lines)));
  } catch (...) {
  }
}
