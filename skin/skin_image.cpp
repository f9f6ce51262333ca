/*
 * Implements a widget that paints one image and passes mouse activity on as signals, and a button
 * built on it whose image is redrawn for each state. The button's setters and events meet in
 * paintLook, which remembers the state in look_ and draws it for the button's style: 3 on a press,
 * 2 under a moving pointer, 1 otherwise. For the Menu style the widget's tag is 1 while the left
 * button is held, and hover and leave then change nothing.
 */
#include "skin.h"

#include "builders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// ---- SkinImage ---------------------------------------------------------------------------

SkinImage::SkinImage(QWidget *parent) : QWidget(parent)
{
    // Without tracking Qt sends move events only while a button is held, so mouseMoved and the
    // Menu style's hover look would miss plain pointer movement.
    setMouseTracking(true);
}

void SkinImage::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void SkinImage::setStretch(bool stretch)
{
    if (stretch_ == stretch)
        return;
    stretch_ = stretch;
    update();
}

void SkinImage::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (stretch_)
        painter.drawImage(rect(), picture_);
    else
        painter.drawImage(0, 0, picture_);
}

void SkinImage::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event->button(), event->position().toPoint());
}

void SkinImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A slot on clicked may delete this widget. The QPointer is then null and the second signal is
    // skipped.
    QPointer<SkinImage> self(this);
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && rect().contains(pos))
        emit clicked();
    if (self)
        emit mouseReleased(event->button(), pos);
}

void SkinImage::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event->buttons(), event->position().toPoint());
}

void SkinImage::leaveEvent(QEvent *)
{
    emit mouseLeft();
}

// ---- SkinImageButton ---------------------------------------------------------------------

SkinImageButton::SkinImageButton(Style style, const QString &caption, QWidget *parent)
    : SkinImage(parent), style_(style), caption_(caption)
{
}

void SkinImageButton::setCaption(const QString &caption)
{
    caption_ = caption;
    paintLook(look_);
}

// The bar's picture is read again at each paintLook of the Menu style, so a later change of that
// picture shows after the next redraw. With a null bar an empty image is used.
void SkinImageButton::setBar(const SkinImage *bar)
{
    bar_ = bar;
    paintLook(look_);
}

void SkinImageButton::setBack(TColor back)
{
    back_ = back;
    paintLook(look_);
}

void SkinImageButton::setFontColor(TColor color)
{
    fontColor_ = color;
    paintLook(look_);
}

void SkinImageButton::paintLook(uint8_t state)
{
    // Kept so that a later change of caption, colour, font or size redraws the same state.
    look_ = state;
    switch (style_) {
    case Style::Push: SkinButton(*this, back_, state, font(), caption_, fontColor_); break;
    case Style::Right: SkinRightButton(*this, back_, state, font(), caption_, fontColor_); break;
    case Style::Menu:
        setPicture(skin::menuButtonBitmap(width(), height(), y(), isEnabled(), bar_ ? bar_->picture() : QImage(),
                                          state, font(), caption_, fontColor_));
        break;
    }
}

void SkinImageButton::leave()
{
    if (style_ == Style::Menu && tag() == 0)
        paintLook(1);
}

// Look and tag are set before pressed is emitted, so a slot already finds the button held.
void SkinImageButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        paintLook(3);
        if (style_ == Style::Menu)
            setTag(1);
        emit pressed();
    }
    SkinImage::mousePressEvent(event);
}

// The base handler is not called, because it would emit clicked a second time; mouseReleased is
// emitted here instead. Each signal may delete the button, hence the repeated checks of self.
void SkinImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The click (which may open a menu) comes first, while the button is still held down.
    QPointer<SkinImageButton> self(this);
    const QPoint pos = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    if (left && rect().contains(pos))
        emit clicked();
    if (!self)
        return;
    if (left) {
        paintLook(1);
        if (style_ == Style::Menu)
            setTag(0);
        emit released();
        if (!self)
            return;
    }
    emit mouseReleased(event->button(), pos);
}

void SkinImageButton::mouseMoveEvent(QMouseEvent *event)
{
    if (style_ == Style::Menu && tag() == 0) {
        paintLook(2);
        emit hot();
    }
    SkinImage::mouseMoveEvent(event);
}

void SkinImageButton::leaveEvent(QEvent *event)
{
    leave();
    SkinImage::leaveEvent(event);
}

void SkinImageButton::resizeEvent(QResizeEvent *event)
{
    // The Menu picture is built for the current width and height, so a new size needs a new
    // picture in the same state.
    SkinImage::resizeEvent(event);
    paintLook(look_);
}

void SkinImageButton::changeEvent(QEvent *event)
{
    SkinImage::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled widget loses the mouse, so no release or leave follows: start over normal.
        if (style_ == Style::Menu)
            setTag(0);
        paintLook(1);
    } else if (event->type() == QEvent::FontChange) {
        paintLook(look_);
    }
}
