// The About window: the program's icon, version, author and date, a mail button and "Ok".
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include "infowin.h"
#include "pending_windows.h"
#include "skin.h"
#include "vantor.h"

namespace {

// The program's 48 x 48 picture: a checkered texture tile over a second one.
QImage programIcon() {
  // A new QImage holds undefined pixels, so it is cleared before painting. What the shapes leave
  // uncovered stays transparent, and iconOn lets the window's colour show there.
  QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(22, 44, 80), 1));
  p.setBrush(QColor(46, 84, 140));
  // The half-pixel origin lines the 1-pixel pen up with the pixel grid: centred on 10.5, it covers
  // 10 to 11. The 2-pixel pen of the tile in front is centred on whole numbers for the same
  // reason, covering 4 to 6 around its left edge at 5.
  p.drawRoundedRect(QRectF(10.5, 4.5, 33, 33), 5, 5);
  p.setPen(QPen(QColor(40, 60, 96), 2));
  p.setBrush(QColor(236, 240, 246));
  p.drawRoundedRect(QRectF(5, 11, 32, 32), 5, 5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 120, 190));
  // Squares with an even x + y are drawn, eight of the sixteen. The first starts at (9, 15) and
  // the last at (27, 33), so the pattern spans 24 x 24 pixels inside the front tile.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if ((x + y) % 2 == 0) p.drawRect(9 + x * 6, 15 + y * 6, 6, 6);
  QPainterPath stroke;
  stroke.moveTo(28, 36);
  stroke.lineTo(42, 22);
  stroke.lineTo(45, 25);
  stroke.lineTo(31, 39);
  stroke.closeSubpath();
  p.setBrush(QColor(250, 190, 60));
  p.drawPath(stroke);
  return icon;
}

// The icon on the window's colour, as the image shows it.
QImage iconOn(TColor back) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(ToQColor(back));
  // RGB32 has no alpha, so the blending happens here. The temporary painter is destroyed at the
  // end of the statement, before the image is returned.
  QPainter(&image).drawImage(0, 0, programIcon());
  return image;
}

}  // namespace

TWindow_About::TWindow_About() {
  setObjectName(QStringLiteral("Window_About"));
  setWindowTitle(QStringLiteral("About Morvane"));
  setFixedSize(401, 137);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clWindow));
  setPalette(pal);
  if (Win_Vantor) setFont(Win_Vantor->font());

  Vexalogo = new SkinImage(this);
  Vexalogo->setObjectName(QStringLiteral("Vexalogo"));
  Vexalogo->setGeometry(24, 24, 48, 48);
  Vexalogo->setPicture(iconOn(clWindow));

  QFont labelFont(QStringLiteral("Tahoma"));
  labelFont.setPixelSize(11);
  // The addresses of the three members let the loop store the label it has just made.
  QLabel** labels[3] = {&VexaLab01, &VexaLab02, &VexaLab03};
  for (int i = 0; i < 3; ++i) {
    QLabel* label = new QLabel(this);
    label->setObjectName(QStringLiteral("VexaLab%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    label->setFont(labelFont);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, ToQColor(clWindowText));
    label->setPalette(lp);
    label->move(96, 24 + 16 * i);
    *labels[i] = label;
  }

  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("VexaBottomPanel"));
  bottom->setGeometry(0, 91, 401, 46);
  auto* background = new SkinImage(bottom);
  background->setObjectName(QStringLiteral("VexaBottomBackground"));
  background->setGeometry(0, 0, 401, 46);
  background->setStretch(true);
  SkinPanel(*background);

  // The buttons are children of the bottom panel, so their positions count from its corner: top 12
  // here is 91 + 12 = 103 in the window.
  VexaButton01 = new SkinImageButton(SkinImageButton::Style::Push, QString::fromLatin1(kMailAddress), bottom);
  VexaButton01->setObjectName(QStringLiteral("VexaButton01"));
  VexaButton01->setGeometry(175, 12, 145, 25);
  connect(VexaButton01, &SkinImage::clicked, this, &TWindow_About::VexaButton01Click);
  VexaButton02 = new SkinImageButton(SkinImageButton::Style::Push, QStringLiteral("Ok"), bottom);
  VexaButton02->setObjectName(QStringLiteral("VexaButton02"));
  VexaButton02->setGeometry(327, 12, 65, 25);
  connect(VexaButton02, &SkinImage::clicked, this, &TWindow_About::VexaButton02Click);

  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// The labels have no text until the first show. They are sized after their texts are set, and an
// exception ends here instead of passing into Qt's event loop.
void TWindow_About::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    if (Win_Vantor) setFont(Win_Vantor->font());
    VexaButton01->paintLook(1);
    VexaButton02->paintLook(1);
    setWindowTitle(QStringLiteral("About Morvane"));
    VexaLab01->setText(QStringLiteral("Version: 1.2"));
    VexaLab02->setText(QString::fromLatin1(kAuthorLine));
    VexaLab03->setText(QStringLiteral("Date: 29.10.2013"));
    for (QLabel* label : {VexaLab01, VexaLab02, VexaLab03}) label->adjustSize();
    CentreOnMainWindow(this);
  } catch (...) {
  }
}

void TWindow_About::VexaButton01Click() {
  // Whether the mail program opens or not, the window stays as it is.
  try {
    // Calling an empty std::function throws, hence the test.
    if (OpenUrl) OpenUrl(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kMailAddress)));
  } catch (...) {
  }
}

void TWindow_About::VexaButton02Click() { accept(); }
