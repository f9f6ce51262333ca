/*
 * Paints small bitmaps in memory and hands them to widgets or images as pictures, with gradients
 * and palette lookup as the tools for it. Colours travel as TColor values that may still name a
 * system colour; mixing and blending resolve them through the installed provider, which
 * SkinInitialize can point at PaletteSysColor. Builders start from a fresh white bitmap and let
 * later steps overwrite earlier ones, so their drawing order matters. The results are snapshots: a
 * new size, state or palette shows only after building again. PaintSplitter instead composes into
 * the shared SkinBackBuffer, using the track and the two colours that SkinInitialize prepared, so
 * initialisation comes first.
 */
#include "skin.h"

#include "builders.h"
#include "canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <exception>

using skin::Canvas;
using skin::newBitmap;

// One buffer serves every PaintSplitter call and takes the size of the widget painted last, so its
// content is valid only within a call.
QImage SkinBackBuffer;
QImage SkinTrackBitmap;
TColor SkinSelectionColor = clHighlight;
TColor SkinSelectionTextColor = clHighlightText;

namespace {

// The back buffer's brush and pen, resolved once at start.
TColor g_backBrush = clBtnFace;
TColor g_backPen = clBtnShadow;

// Resolves clBtnFace anew at each call; a larger percentage is darker. With a face channel of 240,
// Sh(6) gives 240 - 14 = 226, as 14.4 is truncated.
TColor Sh(int percent) { return ShadeColor(clBtnFace, percent); }

// The fraction of step i of n, in extended precision and passed on as a double.
double stepFraction(int i, int n) { return static_cast<double>(static_cast<long double>(i) / n); }

} // namespace

// ---- Gradients -------------------------------------------------------------------------

void GradientV(QImage &Canvas_, const TRect &R, TColor C1, TColor C2)
{
    const int h = R.Bottom - R.Top;
    if (h <= 0)
        return;
    Canvas canvas(Canvas_);
    // The fraction is (y - R.Top) / h, so a height of 4 uses 0, 0.25, 0.5 and 0.75 and the last
    // row stops one step short of C2.
    for (int y = R.Top; y < R.Bottom; ++y)
        canvas.hline(R.Left, R.Right, y, BlendColors(C1, C2, stepFraction(y - R.Top, h)));
}

void GradientH(QImage &Canvas_, const TRect &R, TColor C1, TColor C2)
{
    const int w = R.Right - R.Left;
    if (w <= 0)
        return;
    Canvas canvas(Canvas_);
    for (int x = R.Left; x < R.Right; ++x)
        canvas.vline(x, R.Top, R.Bottom, BlendColors(C1, C2, stepFraction(x - R.Left, w)));
}

// Also changes the painter's state: on return the pen has the colour of the last step. Callers
// that draw afterwards must set their own pen or count on this one.
void GradientV(QPainter &Canvas_, const TRect &R, TColor C1, TColor C2)
{
    const int h = R.Bottom - R.Top;
    if (h <= 0)
        return;
    QColor colour;
    for (int y = R.Top; y < R.Bottom; ++y) {
        colour = ToQColor(BlendColors(C1, C2, stepFraction(y - R.Top, h)));
        // An empty width skips only the drawing; the colour is still computed, so the pen ends up
        // the same as for a visible gradient.
        if (R.Right > R.Left)
            Canvas_.fillRect(QRect(R.Left, y, R.Right - R.Left, 1), colour);
    }
    Canvas_.setPen(colour);
}

void GradientH(QPainter &Canvas_, const TRect &R, TColor C1, TColor C2)
{
    const int w = R.Right - R.Left;
    if (w <= 0)
        return;
    QColor colour;
    for (int x = R.Left; x < R.Right; ++x) {
        colour = ToQColor(BlendColors(C1, C2, stepFraction(x - R.Left, w)));
        if (R.Bottom > R.Top)
            Canvas_.fillRect(QRect(x, R.Top, 1, R.Bottom - R.Top), colour);
    }
    // As in the vertical version, the pen keeps the last column's colour; the early return above
    // leaves it untouched.
    Canvas_.setPen(colour);
}

// ---- Colours for Qt ------------------------------------------------------------------------

QColor ToQColor(TColor C)
{
    // Resolving comes first because the low byte of an unresolved system colour is its index:
    // clBtnFace would otherwise be read as red 15.
    const TColor c = ColorToRGB(C);
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

TColor FromQColor(const QColor &C)
{
    const QColor rgb = C.toRgb();
    // RGBColor leaves the top byte 0, so the result can't be mistaken for a system colour.
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}

// Reads the palette on each call, so colours still held as system colours follow a palette change,
// while bitmaps already built do not. Indices without a matching role fall back to the fixed
// table.
TColor PaletteSysColor(int index)
{
    if (!qGuiApp)
        return FixedSysColor(index);
    const QPalette palette = QGuiApplication::palette();
    auto role = [&palette](QPalette::ColorRole r) { return FromQColor(palette.color(QPalette::Active, r)); };
    switch (index) {
    case COLOR_WINDOW: return role(QPalette::Base);
    case COLOR_WINDOWTEXT: return role(QPalette::WindowText);
    case COLOR_MENU: case COLOR_MENUBAR: return role(QPalette::Window);
    case COLOR_MENUTEXT: return role(QPalette::WindowText);
    case COLOR_SCROLLBAR: case COLOR_ACTIVEBORDER: case COLOR_INACTIVEBORDER: return role(QPalette::Button);
    case COLOR_BTNFACE: return role(QPalette::Button);
    case COLOR_BTNSHADOW: return role(QPalette::Dark);
    case COLOR_BTNTEXT: return role(QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT: return role(QPalette::Light);
    case COLOR_3DLIGHT: return role(QPalette::Midlight);
    case COLOR_3DDKSHADOW: case COLOR_WINDOWFRAME: return role(QPalette::Shadow);
    case COLOR_HIGHLIGHT: case COLOR_MENUHILIGHT: case COLOR_ACTIVECAPTION: case COLOR_GRADIENTACTIVECAPTION:
        return role(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: case COLOR_CAPTIONTEXT: return role(QPalette::HighlightedText);
    // Grey text and inactive caption text come from the Disabled group; the other roles are read
    // from the Active group.
    case COLOR_GRAYTEXT: return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_INACTIVECAPTIONTEXT: return FromQColor(palette.color(QPalette::Disabled, QPalette::WindowText));
    case COLOR_INACTIVECAPTION: case COLOR_GRADIENTINACTIVECAPTION: return role(QPalette::Mid);
    case COLOR_INFOTEXT: return role(QPalette::ToolTipText);
    case COLOR_INFOBK: return role(QPalette::ToolTipBase);
    case COLOR_HOTLIGHT: return role(QPalette::Link);
    default: return FixedSysColor(index); // background, application work space, unused
    }
}

// ---- Module state ---------------------------------------------------------------------

namespace {

// Columns from left to right: 0 is the shadow line, 1 to 9 the gradient, 10 white, 11 a darker
// shadow line. The rectangle's right edge of 10 is exclusive, so the gradient has 9 steps and
// column 9 lies 8/9 of the way to Sh(8).
QImage buildTrack()
{
    QImage track = newBitmap(12, 512);
    Canvas canvas(track);
    canvas.vline(0, 0, 512, clBtnShadow);
    GradientH(track, {1, 0, 10, 512}, clBtnFace, Sh(8));
    // Column 10 stays the white of the new bitmap.
    canvas.vline(11, 0, 512, ShadeColor(clBtnShadow, 20));
    return track;
}

} // namespace

void SkinInitialize()
{
    // Must precede the colour lookups and the track below, since they resolve through whichever
    // provider is installed at that moment.
    if (CurrentSysColorProvider() == &FixedSysColor && qGuiApp)
        SetSysColorProvider(&PaletteSysColor);
    SkinBackBuffer = QImage();
    // Stored as plain RGB, so the flat splitter keeps these colours through later palette changes
    // until SkinInitialize runs again.
    g_backBrush = ColorToRGB(clBtnFace);
    g_backPen = ColorToRGB(clBtnShadow);
    try {
        SkinTrackBitmap = buildTrack();
    } catch (const std::exception &) {
        // A failed build leaves a null track and lets start-up go on to the selection colours.
        SkinTrackBitmap = QImage();
    }
    // The fixed selection pair is used only when the window colour is exactly white. Any other
    // window colour keeps the system pair, which stays symbolic and is resolved at each use.
    if (ColorToRGB(clWindow) == clWhite) {
        SkinSelectionColor = 0x00827156;
        SkinSelectionTextColor = 0x00FFFFFF;
    } else {
        SkinSelectionColor = clHighlight;
        SkinSelectionTextColor = clHighlightText;
    }
}

// The colour provider, the selection colours and the flat splitter's colours stay as they are.
void SkinFinalize()
{
    SkinBackBuffer = QImage();
    SkinTrackBitmap = QImage();
}

// ---- Builders --------------------------------------------------------------------------

namespace {

// One pixel wide and 29 rows high whatever the target's size: rows 0 to 12 hold the gradient, 13
// to 25 a flat shade, 26 a lighter line, 27 a darker one and 28 the shadow edge.
QImage menuBarBitmap()
{
    QImage bar = newBitmap(1, 29);
    Canvas canvas(bar);
    GradientV(bar, {0, 0, 1, 13}, clBtnFace, Sh(4));
    canvas.fill({0, 13, 1, 26}, Sh(6));
    canvas.setPixel(0, 26, Sh(3));
    canvas.setPixel(0, 27, Sh(8));
    canvas.setPixel(0, 28, clBtnShadow);
    return bar;
}

QImage panelBitmap(int height)
{
    QImage panel = newBitmap(1, height);
    GradientV(panel, {0, 0, 1, height}, clBtnFace, Sh(6));
    // Overwrites the gradient's first row, so it has to come after it. With a height of 0 or less
    // the gradient draws nothing and this pixel falls outside the image and is skipped.
    Canvas(panel).setPixel(0, 0, ShadeColor(cl3DLight, 10));
    return panel;
}

// Fades from a contrasting tint into `color` itself: black is laid over light colours, white over
// dark ones. For white the six rows come out as 158, 204, 235, 250, 252 and 255 in each channel.
QImage shadeStripBitmap(TColor color)
{
    static constexpr uint8_t kPercents[5] = {38, 20, 8, 2, 1};
    const TColor m = IsDarkColor(color) ? clWhite : clBlack;
    QImage strip = newBitmap(1, 6);
    Canvas canvas(strip);
    for (int row = 0; row < 5; ++row)
        canvas.setPixel(0, row, MixColors(m, color, kPercents[row]));
    canvas.setPixel(0, 5, color);
    return strip;
}

// The caption centred as the buttons place it: x = W div 2 - width div 2,
// y = H div 2 - height div 2 - 1 (the top of the text).
void drawCaption(QImage &bitmap, const QFont &font, const QString &caption, TColor color, int dx = 0, int dy = 0)
{
    if (caption.isEmpty() || bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.setFont(font);
    const QFontMetrics metrics(font, &bitmap);
    // Both halves are truncated separately, which can differ by a pixel from halving the
    // difference: width 80 and text 31 give 40 - 15 = 25, not 24.
    const int x = bitmap.width() / 2 - metrics.horizontalAdvance(caption) / 2;
    const int y = bitmap.height() / 2 - metrics.height() / 2 - 1;
    painter.setPen(ToQColor(color));
    // drawText takes the baseline, so the ascent is added to the top computed above.
    painter.drawText(x + dx, y + dy + metrics.ascent(), caption);
}

// The outline of a push button: rectangle (0, 0)-(W, H - 1), white inside.
void buttonOutline(Canvas &canvas)
{
    // Stops one row short of the bitmap; the callers paint row h - 1 themselves.
    canvas.rectangle({0, 0, canvas.width(), canvas.height() - 1}, clBtnShadow, clWhite);
}

// The fill ends one pixel before the interior does on the right and at the bottom, leaving a white
// inner edge there. A 75 x 25 button is filled in columns 1 to 72 and rows 1 to 21, with column 73
// and row 22 still white. States outside 1 to 3 leave the whole interior white.
void buttonFill(QImage &bitmap, uint8_t state)
{
    const TRect inner{1, 1, bitmap.width() - 2, bitmap.height() - 3};
    switch (state) {
    case 1: GradientV(bitmap, inner, clBtnFace, Sh(6)); break;
    case 2: GradientV(bitmap, inner, Sh(2), Sh(8)); break;
    case 3: GradientV(bitmap, inner, Sh(4), Sh(10)); break;
    default: break;
    }
}

QImage buttonBitmap(int w, int h, TColor back, uint8_t state, const QFont &font, const QString &caption,
                    TColor fontColor, bool rightOnly)
{
    QImage bitmap = newBitmap(w, h);
    Canvas canvas(bitmap);
    buttonOutline(canvas);
    buttonFill(bitmap, state);
    const TColor outer = MixColors(clBtnShadow, clBtnFace, 35);
    const TColor inner = MixColors(clBtnShadow, clBtnFace, 25);
    // Softens the right-hand corners by replacing border pixels with mixes of shadow and face, so
    // it must follow the outline and the fill.
    canvas.setPixel(w - 1, h - 2, outer);
    canvas.setPixel(w - 1, 0, outer);
    canvas.setPixel(w - 2, 1, inner);
    canvas.setPixel(w - 2, h - 3, outer);
    // With rightOnly the left corners stay square and the last row is plain `back`; otherwise all
    // four corners are softened and the last row carries a faint line.
    if (rightOnly) {
        canvas.hline(0, w, h - 1, back);
    } else {
        canvas.setPixel(0, 0, outer);
        canvas.setPixel(0, h - 2, outer);
        canvas.setPixel(1, 1, inner);
        canvas.setPixel(1, h - 3, outer);
        canvas.hline(0, w - 1, h - 1, MixColors(clBtnShadow, clBtnFace, 28));
        // Replaces the line's first pixel and fills the end pixel that hline left out, so the line
        // looks shorter than the button.
        canvas.setPixel(0, h - 1, back);
        canvas.setPixel(w - 1, h - 1, back);
    }
    drawCaption(bitmap, font, caption, fontColor);
    return bitmap;
}

// Column 0, row r of the bar's strip, r clamped to its rows; clBtnFace for a bar without one.
TColor barColour(const QImage &bar, int row)
{
    if (bar.isNull())
        return ColorToRGB(clBtnFace);
    const QImage &rgb = bar;
    // Clamping lets a button reach past the bar: with a 29-row strip, top 5 and height 25, the
    // last row asks for 29 and gets row 28.
    const QRgb p = rgb.pixel(0, std::clamp(row, 0, rgb.height() - 1));
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

// The bar's strip stretched to the button's width and shifted up by `top`.
void drawBarBehind(Canvas &canvas, const QImage &bar, int top)
{
    if (bar.isNull())
        return;
    const int w = canvas.width();
    for (int y = 0; y < canvas.height(); ++y) {
        const int row = y + top;
        // Rows beyond the strip are not clamped here; they keep the white of the new bitmap.
        if (row < 0 || row >= bar.height())
            continue;
        for (int x = 0; x < w; ++x) {
            // Picks the nearest source column without smoothing; a one-pixel strip gives column 0
            // for each x. The 64-bit product keeps x * width from overflowing.
            const QRgb p = bar.pixel(static_cast<int>(static_cast<int64_t>(x) * bar.width() / w), row);
            canvas.setPixel(x, y, RGBColor(qRed(p), qGreen(p), qBlue(p)));
        }
    }
}

} // namespace

QImage skin::menuButtonBitmap(int w, int h, int top, bool enabled, const QImage &bar, uint8_t state,
                            const QFont &font, const QString &caption, TColor fontColor)
{
    QImage bitmap = newBitmap(w, h);
    Canvas canvas(bitmap);
    // A disabled button is forced to the flat look, whatever state was asked for.
    if (!enabled)
        state = 1;
    if (state == 1) {
        drawBarBehind(canvas, bar, top);
    } else {
        buttonOutline(canvas);
        if (state == 2)
            GradientV(bitmap, {1, 1, w - 2, h - 3}, Sh(2), Sh(8));
        else if (state == 3)
            GradientV(bitmap, {1, 1, w - 2, h - 3}, Sh(6), Sh(12));
        // The outer corners blend with the bar's own colour at their rows, so the raised button
        // appears to sit on the strip; the inner corner pixels blend with the button face.
        const TColor topOuter = MixColors(clBtnShadow, barColour(bar, top), 35);
        const TColor bottomOuter = MixColors(clBtnShadow, barColour(bar, top + h - 2), 35);
        canvas.setPixel(0, 0, topOuter);
        canvas.setPixel(w - 1, 0, topOuter);
        canvas.setPixel(0, h - 2, bottomOuter);
        canvas.setPixel(w - 1, h - 2, bottomOuter);
        canvas.setPixel(1, 1, MixColors(clBtnShadow, clBtnFace, 25));
        canvas.setPixel(w - 2, 1, MixColors(clBtnShadow, clBtnFace, 25));
        canvas.setPixel(1, h - 3, MixColors(clBtnShadow, clBtnFace, 35));
        canvas.setPixel(w - 2, h - 3, MixColors(clBtnShadow, clBtnFace, 35));
        const TColor below = barColour(bar, top + h - 1);
        canvas.hline(0, w - 1, h - 1, MixColors(clBtnShadow, below, 28));
        canvas.setPixel(0, h - 1, below);
        canvas.setPixel(w - 1, h - 1, below);
    }
    if (enabled) {
        drawCaption(bitmap, font, caption, fontColor);
    } else {
        // The light copy, one pixel right and down, goes first so that the grey caption covers it
        // and only an embossed edge shows. fontColor is not used here.
        drawCaption(bitmap, font, caption, clHighlightText, 1, 1);
        drawCaption(bitmap, font, caption, clGrayText);
    }
    return bitmap;
}

void SkinMenuBar(SkinImage &Target) { Target.setPicture(menuBarBitmap()); }
void SkinMenuBar(QImage &Target) { Target = menuBarBitmap(); }

void SkinFlatBar(SkinImage &Image)
{
    const int h = Image.height();
    QImage bar = newBitmap(1, h);
    Canvas canvas(bar);
    canvas.fill({0, 0, 1, h}, clBtnFace);
    canvas.setPixel(0, h - 1, ShadeColor(cl3DLight, 10));
    Image.setPicture(bar);
}

void SkinPanel(SkinImage &Target) { Target.setPicture(panelBitmap(Target.height())); }
// The height is read before Target is replaced, so the caller must size the image beforehand.
void SkinPanel(QImage &Target) { Target = panelBitmap(Target.height()); }

void SkinShadeStrip(SkinImage &Target, TColor Color) { Target.setPicture(shadeStripBitmap(Color)); }
void SkinShadeStrip(QImage &Target, TColor Color) { Target = shadeStripBitmap(Color); }

void SkinButton(SkinImage &Target, TColor Back, uint8_t State, const QFont &Font, const QString &Caption,
                TColor FontColor)
{
    Target.setPicture(buttonBitmap(Target.width(), Target.height(), Back, State, Font, Caption, FontColor, false));
}

void SkinRightButton(SkinImage &Target, TColor Back, uint8_t State, const QFont &Font, const QString &Caption,
                     TColor FontColor)
{
    Target.setPicture(buttonBitmap(Target.width(), Target.height(), Back, State, Font, Caption, FontColor, true));
}

void SkinMenuButton(SkinImage &Button, const SkinImage &Bar, uint8_t State, const QFont &Font,
                    const QString &Caption, TColor FontColor)
{
    // Button.y() selects the strip's row and is relative to the button's parent, so it fits a bar
    // that starts at the top of that same parent.
    Button.setPicture(skin::menuButtonBitmap(Button.width(), Button.height(), Button.y(), Button.isEnabled(),
                                           Bar.picture(), State, Font, Caption, FontColor));
}

void SkinFrame(SkinImage &Target, TColor Fill)
{
    const int w = Target.width(), h = Target.height();
    QImage bitmap = newBitmap(w, h);
    Canvas canvas(bitmap);
    // Unlike the push buttons, the frame uses the full height and keeps no row below it for a
    // shadow.
    canvas.rectangle({0, 0, w, h}, clBtnShadow, Fill);
    const TColor outer = MixColors(clBtnShadow, clBtnFace, 35);
    const TColor inner = MixColors(clBtnShadow, clBtnFace, 25);
    canvas.setPixel(0, 0, outer);
    canvas.setPixel(0, h - 1, outer);
    canvas.setPixel(w - 1, h - 1, outer);
    canvas.setPixel(w - 1, 0, outer);
    canvas.setPixel(1, 1, inner);
    canvas.setPixel(w - 2, 1, inner);
    canvas.setPixel(1, h - 2, outer);
    canvas.setPixel(w - 2, h - 2, outer);
    Target.setPicture(bitmap);
}

// ---- Splitter --------------------------------------------------------------------------

namespace {

// Keeps what the buffer held where the sizes overlap; new area starts white.
void resizeBackBuffer(int w, int h)
{
    if (SkinBackBuffer.width() == w && SkinBackBuffer.height() == h)
        return;
    QImage resized = newBitmap(w, h);
    // Copies into a separate image before the buffer is replaced, since the old buffer is the
    // source.
    Canvas(resized).draw(0, 0, SkinBackBuffer);
    SkinBackBuffer = resized;
}

void renderSplitter(int w, int h, bool flat)
{
    resizeBackBuffer(w, h);
    Canvas canvas(SkinBackBuffer);
    if (flat) {
        canvas.fill({0, 0, w, h}, g_backBrush);
        canvas.vline(0, 0, h, g_backPen);
    } else {
        // Enough tiles to cover any height, the surplus being clipped: height 600 gives n = 2 and
        // tiles at 0, 512 and 1024.
        const int n = h / 512 + 1;
        for (int i = 0; i <= n; ++i)
            canvas.draw(0, 512 * i, SkinTrackBitmap);
    }
}

} // namespace

void PaintSplitter(QWidget &Splitter, bool Flat)
{
    try {
        // Rendering finishes before a painter is opened on the widget, so an exception here leaves
        // the widget undrawn.
        renderSplitter(Splitter.width(), Splitter.height(), Flat);
        // A splitter with no width or no height yields a null buffer and needs no painter.
        if (SkinBackBuffer.isNull())
            return;
        QPainter painter(&Splitter);
        painter.drawImage(0, 0, SkinBackBuffer);
    } catch (const std::exception &) {
        // The splitter keeps what it showed.
    }
}
