// The skin: colour arithmetic and gradients, the bitmaps every window draws its menu bar,
// panels, buttons, frames and splitter with, the selection colours chosen at start, and the
// image widget those bitmaps are shown in. It owns no window.
#pragma once

#include "colour.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

// ---- Gradients -------------------------------------------------------------------------
// One row (GradientV) or column (GradientH) per step from C1 towards C2; C2 itself is never
// drawn; nothing when the height (width) is 0 or negative. Pixels outside the image are skipped.
void GradientV(QImage &Canvas, const TRect &R, TColor C1, TColor C2);
void GradientH(QImage &Canvas, const TRect &R, TColor C1, TColor C2);
// The same on a painter (owner-drawn rows): one 1-pixel line per step, end pixel excluded.
void GradientV(QPainter &Canvas, const TRect &R, TColor C1, TColor C2);
void GradientH(QPainter &Canvas, const TRect &R, TColor C1, TColor C2);

// A colour for Qt, system colours resolved now.
QColor ToQColor(TColor C);
// The RGB TColor of a Qt colour (alpha dropped).
TColor FromQColor(const QColor &C);
// Resolves system colours from the application's palette; SkinInitialize installs it.
TColor PaletteSysColor(int index);

// ---- The image widget -------------------------------------------------------------------
// Shows a picture at its top-left corner, or stretched over the whole widget without
// smoothing. Carries a Tag. Reports mouse events; a click is a left press and release inside
// it, reported before the release.
class SkinImage : public QWidget {
    Q_OBJECT
public:
    explicit SkinImage(QWidget *parent = nullptr);

    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture);
    bool stretch() const { return stretch_; }
    void setStretch(bool stretch);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

signals:
    void mousePressed(Qt::MouseButton button, QPoint pos);
    void mouseReleased(Qt::MouseButton button, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, QPoint pos);
    void mouseLeft();
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QImage picture_;
    bool stretch_ = false;
    int tag_ = 0;
};

// A three-state button painted by the builders below: look 3 while the left button is held,
// 1 otherwise; the Menu style (menu-bar and toolbar buttons) is also hot (look 2) under the
// mouse, keeps Tag 1 while pressed and goes back to normal when the mouse leaves it unpressed.
// Push and Right styles leave Tag to the window (it often identifies the button). Enabling or
// disabling a button draws it normal; a disabled Menu button is flat with an embossed caption.
class SkinImageButton : public SkinImage {
    Q_OBJECT
public:
    enum class Style { Push, Right, Menu };

    explicit SkinImageButton(Style style, const QString &caption = QString(), QWidget *parent = nullptr);

    Style style() const { return style_; }
    QString caption() const { return caption_; }
    void setCaption(const QString &caption);
    // Menu style: the bar image the button sits on (its picture is the bar's strip).
    void setBar(const SkinImage *bar);
    // Push and Right styles: the colour behind the button's outer corners (default clBtnFace).
    void setBack(TColor back);
    // Caption colour (default clWindowText).
    void setFontColor(TColor color);

    uint8_t look() const { return look_; }
    // Paints the button in `state` (1 normal, 2 hot, 3 pressed) with its builder.
    void paintLook(uint8_t state);
    // What a mouse-leave does: a Menu button that is not held is drawn normal.
    void leave();

signals:
    void pressed();
    void released();
    void hot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Style style_;
    QString caption_;
    const SkinImage *bar_ = nullptr;
    TColor back_ = clBtnFace;
    TColor fontColor_ = clWindowText;
    uint8_t look_ = 1;
};

// ---- Module state ---------------------------------------------------------------------
extern QImage SkinBackBuffer;   // PaintSplitter's back buffer
extern QImage SkinTrackBitmap;  // 12 x 512 splitter track
extern TColor SkinSelectionColor;
extern TColor SkinSelectionTextColor;

// Runs once after the application object exists and before the first window: points system
// colours at the palette (unless a provider other than the fixed table is installed), draws
// the track and chooses the selection colours.
void SkinInitialize();
// Frees the two bitmaps.
void SkinFinalize();

// ---- Builders --------------------------------------------------------------------------
// Each paints a new bitmap and copies it into its target's picture (or into the QImage).
// Button states: 1 normal, 2 hot, 3 pressed.
void SkinMenuBar(SkinImage &Target);
void SkinMenuBar(QImage &Target);
void SkinFlatBar(SkinImage &Image);
void SkinPanel(SkinImage &Target);
void SkinPanel(QImage &Target);
// Call from the splitter's paint event.
void PaintSplitter(QWidget &Splitter, bool Flat);
void SkinShadeStrip(SkinImage &Target, TColor Color);
void SkinShadeStrip(QImage &Target, TColor Color);
void SkinButton(SkinImage &Target, TColor Back, uint8_t State, const QFont &Font, const QString &Caption,
                TColor FontColor = clWindowText);
void SkinRightButton(SkinImage &Target, TColor Back, uint8_t State, const QFont &Font, const QString &Caption,
                     TColor FontColor = clWindowText);
void SkinMenuButton(SkinImage &Button, const SkinImage &Bar, uint8_t State, const QFont &Font,
                    const QString &Caption, TColor FontColor = clWindowText);
void SkinFrame(SkinImage &Target, TColor Fill);
