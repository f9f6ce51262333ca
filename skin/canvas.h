// Pixel drawing on a QImage with the old canvas's rules: lines leave out their end pixel,
// rectangles are end-exclusive, and pixels outside the image are skipped.
#pragma once

#include "colour.h"

#include <QImage>

namespace skin {

// A new bitmap as the old canvas made one: RGB32 and white. Negative sizes count as 0.
QImage newBitmap(int width, int height);

class Canvas {
public:
    explicit Canvas(QImage &image) : image_(image) {}

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void setPixel(int x, int y, TColor c);
    TColor pixel(int x, int y) const; // clBlack outside
    // Row y from x1 up to x2 (exclusive); column x from y1 up to y2 (exclusive).
    void hline(int x1, int x2, int y, TColor c);
    void vline(int x, int y1, int y2, TColor c);
    void fill(const TRect &r, TColor c);
    // Outline in `pen` on the border of r, interior in `brush`.
    void rectangle(const TRect &r, TColor pen, TColor brush);
    // `src` at (x, y), clipped.
    void draw(int x, int y, const QImage &src);

private:
    QImage &image_;
};

} // namespace skin
