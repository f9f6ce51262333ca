/*
 * Draws on a 32-bit RGB image by writing its scan lines directly. Drawing is clipped to the image,
 * so coordinates may lie partly or wholly outside it. Right and bottom ends are exclusive;
 * rectangle builds on fill, hline and vline, and fill on hline.
 */
#include "canvas.h"

#include <algorithm>

namespace skin {

namespace {
QRgb toRgb(TColor c)
{
    const TColor v = ColorToRGB(c);
    return qRgb(RedOf(v), GreenOf(v), BlueOf(v));
}
} // namespace

// A negative size counts as 0, which gives a null image that is returned unfilled.
QImage newBitmap(int width, int height)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(Qt::white);
    return image;
}

void Canvas::setPixel(int x, int y, TColor c)
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    reinterpret_cast<QRgb *>(image_.scanLine(y))[x] = toRgb(c);
}

TColor Canvas::pixel(int x, int y) const
{
    // Outside the image the result is clBlack, which a caller can't tell from a black pixel.
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return clBlack;
    const QRgb p = reinterpret_cast<const QRgb *>(image_.constScanLine(y))[x];
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

void Canvas::hline(int x1, int x2, int y, TColor c)
{
    if (y < 0 || y >= height())
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width());
    // std::fill needs an ordered range; x1 = -3, x2 = 5 becomes columns 0 to 4.
    if (x1 >= x2)
        return;
    QRgb *row = reinterpret_cast<QRgb *>(image_.scanLine(y));
    std::fill(row + x1, row + x2, toRgb(c));
}

void Canvas::vline(int x, int y1, int y2, TColor c)
{
    if (x < 0 || x >= width())
        return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, height());
    const QRgb rgb = toRgb(c);
    for (int y = y1; y < y2; ++y)
        reinterpret_cast<QRgb *>(image_.scanLine(y))[x] = rgb;
}

void Canvas::fill(const TRect &r, TColor c)
{
    for (int y = r.Top; y < r.Bottom; ++y)
        hline(r.Left, r.Right, y, c);
}

void Canvas::rectangle(const TRect &r, TColor pen, TColor brush)
{
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // At a width or height of 1 or 2 the inner area is empty and only the pen shows.
    fill({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, brush);
    hline(r.Left, r.Right, r.Top, pen);
    hline(r.Left, r.Right, r.Bottom - 1, pen);
    vline(r.Left, r.Top, r.Bottom, pen);
    vline(r.Right - 1, r.Top, r.Bottom, pen);
}

void Canvas::draw(int x, int y, const QImage &src)
{
    if (src.isNull())
        return;
    // Both sides need the same pixel layout for the plain copy below, which replaces pixels
    // without blending.
    const QImage rgb = src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    const int x1 = std::max(x, 0), x2 = std::min(x + rgb.width(), width());
    const int y1 = std::max(y, 0), y2 = std::min(y + rgb.height(), height());
    if (x1 >= x2)
        return;
    for (int row = y1; row < y2; ++row) {
        // With x = -4, x1 is 0 and copying starts at source column 4.
        const QRgb *from = reinterpret_cast<const QRgb *>(rgb.constScanLine(row - y)) + (x1 - x);
        std::copy(from, from + (x2 - x1), reinterpret_cast<QRgb *>(image_.scanLine(row)) + x1);
    }
}

} // namespace skin
