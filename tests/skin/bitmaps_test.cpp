// The skin's bitmaps against the pixel rules of reference.h, and gradients at their edges.
#include "reference.h"
#include "skin.h"

#include <QPainter>
#include <QtTest>

using ref::Sh;

namespace {

using Rule = std::function<TColor(int x, int y)>;

// The cast to unsigned gives a value with the top bit set its plain eight digits instead of a
// minus sign; 0x9E9E9E becomes $009E9E9E. Comparing these strings instead of numbers makes a
// failed check readable.
QString hex(TColor c) { return QStringLiteral("$%1").arg(static_cast<uint32_t>(c), 8, 16, QLatin1Char('0')).toUpper(); }

// The first pixel that differs from the rule, or an empty string.
QString mismatch(const QImage &image, const Rule &expected)
{
    // The scan goes row by row and stops at the first difference. An image without pixels matches
    // any rule, so tests that care also check the size.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ref::pixel(image, x, y) != expected(x, y))
                return QStringLiteral("(%1, %2): %3, expected %4")
                    .arg(x).arg(y).arg(hex(ref::pixel(image, x, y)), hex(expected(x, y)));
    return {};
}

// The white ground marks the pixels that drawing must leave alone; the gradient rules expect
// clWhite outside their rectangle.
QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The test scheme with only the window colour darkened, so the change in the selection colours can
// come from nothing else.
TColor NonWhiteWindow(int index) { return index == COLOR_WINDOW ? 0x202020 : ref::TestColors(index); }

} // namespace

// Each test draws with a skin function and compares every pixel with a rule, a function of x and y
// mostly taken from reference.h. Some tests add literal colours, which do not depend on that
// reference. The colour provider and the skin's bitmaps and selection colours are global, so
// initTestCase sets them up once and a test that changes them has to put them back.
class BitmapsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The provider has to be in place first, because SkinInitialize works out its colours from
        // the scheme that is current at that moment.
        SetSysColorProvider(&ref::TestColors);
        SkinInitialize();
    }
    void cleanupTestCase() { SkinFinalize(); }

    void gradientV_data()
    {
        QTest::addColumn<TRect>("rect");
        QTest::addColumn<int>("rows"); // rows expected to be coloured from rect.Top
        QTest::newRow("height 13") << TRect{1, 0, 3, 13} << 13;
        QTest::newRow("height 1") << TRect{0, 2, 4, 3} << 1;
        QTest::newRow("height 0") << TRect{0, 2, 4, 2} << 0;
        // The height is -3 here. No row may be coloured, and the step calculation must not run
        // with it.
        QTest::newRow("upside down") << TRect{0, 5, 4, 2} << 0;
        // The rule counts 13 rows, but no x is both at least 2 and below 2, so nothing is
        // coloured.
        QTest::newRow("width 0") << TRect{2, 0, 2, 13} << 13;
        // The steps count from rect.Top, not from the edge of the image. Of 34 steps, the 16
        // visible rows show 4 to 19, so the first visible row is already past the start colour.
        QTest::newRow("past the image") << TRect{-3, -4, 9, 30} << 34;
    }
    void gradientV()
    {
        QFETCH(TRect, rect);
        QFETCH(int, rows);
        const TColor c1 = clBlack, c2 = 0x00D0A070;
        QImage image = whiteImage(4, 16);
        GradientV(image, rect, c1, c2);
        // Row n of the rectangle gets the share n / height of the second colour. With 13 rows the
        // last one is 12/13, so the end colour itself is never reached.
        const Rule expected = [&](int x, int y) {
            const bool inside = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Top + rows;
            return inside ? ref::frac(c1, c2, y - rect.Top, rect.Height()) : clWhite;
        };
        QCOMPARE(mismatch(image, expected), QString());
        if (rect == TRect{1, 0, 3, 13}) {
            QCOMPARE(hex(ref::pixel(image, 1, 0)), hex(clBlack));
            QCOMPARE(hex(ref::pixel(image, 1, 12)), hex(BlendColors(c1, c2, 12.0 / 13.0)));
        }

        // The painter form colours the same pixels.
        QImage painted = whiteImage(4, 16);
        {
            // The inner block ends the painter before the image is read; an image should not be
            // examined while a painter is still active on it.
            QPainter painter(&painted);
            GradientV(painter, rect, c1, c2);
        }
        QCOMPARE(mismatch(painted, [&](int x, int y) { return ref::pixel(image, x, y); }), QString());
    }

    void gradientH()
    {
        const TRect rect{1, 1, 10, 3};
        QImage image = whiteImage(12, 4);
        GradientH(image, rect, clBtnFace, Sh(8));
        // The same rule sideways: columns 1 to 9 are steps 0 to 8 of 9, so the last column is 8/9
        // of the way.
        const Rule expected = [&](int x, int y) {
            return (x >= 1 && x < 10 && y >= 1 && y < 3) ? ref::frac(clBtnFace, Sh(8), x - 1, 9) : clWhite;
        };
        QCOMPARE(mismatch(image, expected), QString());
        QImage untouched = whiteImage(4, 4);
        // An empty and a reversed rectangle must draw nothing. Black is used because a single
        // stray pixel would show on the white image.
        GradientH(untouched, {2, 0, 2, 4}, clBlack, clBlack);
        GradientH(untouched, {3, 0, 1, 4}, clBlack, clBlack);
        QCOMPARE(mismatch(untouched, [](int, int) { return clWhite; }), QString());
    }

    void strips_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("height");
        QTest::newRow("menu bar") << "menubar" << 29;
        QTest::newRow("flat bar") << "flatbar" << 32;
        QTest::newRow("panel") << "panel" << 46;
        QTest::newRow("shade strip over dark") << "shade404040" << 6;
        QTest::newRow("shade strip over white") << "shadeFFFFFF" << 6;
        QTest::newRow("shade strip over window") << "shadeWindow" << 6;
    }
    void strips()
    {
        QFETCH(QString, which);
        QFETCH(int, height);
        SkinImage target;
        target.resize(40, height);
        Rule expected;
        if (which == "menubar") {
            // Made deliberately too low: the result must still be 29 rows high, while the flat bar
            // and the panel take the height of their target.
            target.resize(40, 5); // the strip has its own height
            SkinMenuBar(target);
            expected = [](int, int y) { return ref::menuBar(y); };
        } else if (which == "flatbar") {
            SkinFlatBar(target);
            expected = [height](int, int y) { return ref::flatBar(y, height); };
        } else if (which == "panel") {
            SkinPanel(target);
            expected = [height](int, int y) { return ref::panel(y, height); };
        } else {
            const TColor colour = which == "shade404040" ? 0x404040 : which == "shadeFFFFFF" ? clWhite : clWindow;
            SkinShadeStrip(target, colour);
            expected = [colour](int, int y) { return ref::shadeStrip(y, colour); };
        }
        // The target is 40 wide but the picture only 1, because a row has one colour throughout;
        // that is also why these rules ignore x.
        QCOMPARE(target.picture().width(), 1);
        QCOMPARE(target.picture().height(), height);
        QCOMPARE(mismatch(target.picture(), expected), QString());
    }

    void stripValues()
    {
        SkinImage strip;
        // Literal colours, so that a mistake shared by the skin and reference.h would still show.
        // Over white the strip runs from 9E9E9E in row 0 to plain white in row 5.
        SkinShadeStrip(strip, clWhite);
        QCOMPARE(hex(ref::pixel(strip.picture(), 0, 0)), hex(0x9E9E9E));
        QCOMPARE(hex(ref::pixel(strip.picture(), 0, 5)), hex(clWhite));
        SkinShadeStrip(strip, 0x404040);
        QVERIFY(ref::pixel(strip.picture(), 0, 0) > 0x404040); // white mixed in
        QImage panel(3, 10, QImage::Format_RGB32);
        // When drawing straight into an image, the panel keeps the height and replaces the width,
        // so 3 x 10 becomes 1 x 10. The menu bar below starts from a null image and must create
        // all of its 29 rows.
        SkinPanel(panel);
        QCOMPARE(panel.size(), QSize(1, 10));
        QCOMPARE(hex(ref::pixel(panel, 0, 0)), hex(0xCDCDCD)); // cl3DLight shaded by 10
        QImage bar;
        SkinMenuBar(bar);
        QCOMPARE(bar.size(), QSize(1, 29));
        QCOMPARE(hex(ref::pixel(bar, 0, 28)), hex(0xA0A0A0));
    }

    void track()
    {
        // SkinInitialize built this bitmap in initTestCase. Its colours depend on x alone, so it
        // can be repeated downwards without a visible seam.
        QCOMPARE(SkinTrackBitmap.size(), QSize(12, 512));
        QCOMPARE(mismatch(SkinTrackBitmap, [](int x, int) { return ref::track(x); }), QString());
        QCOMPARE(hex(ref::pixel(SkinTrackBitmap, 11, 0)), hex(0x808080));
    }

    void buttons_data()
    {
        QTest::addColumn<int>("style"); // 0 push, 1 right, 2 frame
        QTest::addColumn<int>("state");
        QTest::addColumn<QSize>("size");
        // Push buttons are drawn in states 0 to 4 and right buttons in 1 to 3. A frame has no
        // state, so its rows carry an unused 0.
        for (int state = 0; state <= 4; ++state)
            QTest::addRow("push 60x22 state %d", state) << 0 << state << QSize(60, 22);
        QTest::newRow("push 73x25") << 0 << 3 << QSize(73, 25);
        for (int state = 1; state <= 3; ++state)
            QTest::addRow("right 49x22 state %d", state) << 1 << state << QSize(49, 22);
        QTest::newRow("frame 320x16") << 2 << 0 << QSize(320, 16);
        QTest::newRow("frame 5x4") << 2 << 0 << QSize(5, 4);
    }
    void buttons()
    {
        QFETCH(int, style);
        QFETCH(int, state);
        QFETCH(QSize, size);
        // A colour unlike the greys of the skin, so that a wrong pixel where the background should
        // show through is noticed.
        const TColor back = 0x123456;
        SkinImage target;
        target.resize(size);
        const int w = size.width(), h = size.height();
        Rule expected;
        if (style == 0) {
            // The empty caption keeps text out of the picture; the rules describe only the button
            // itself, and glyphs would differ from font to font.
            SkinButton(target, back, state, QFont(), QString());
            expected = [=](int x, int y) { return ref::button(x, y, w, h, state, back); };
        } else if (style == 1) {
            SkinRightButton(target, back, state, QFont(), QString());
            expected = [=](int x, int y) { return ref::rightButton(x, y, w, h, state, back); };
        } else {
            SkinFrame(target, clWindow);
            expected = [=](int x, int y) { return ref::frame(x, y, w, h, clWindow); };
        }
        QCOMPARE(target.picture().size(), size);
        QCOMPARE(mismatch(target.picture(), expected), QString());
    }

    // The pixels named for a 60 x 22 button, spelled out.
    void buttonLandmarks()
    {
        SkinImage target;
        target.resize(60, 22);
        SkinButton(target, clRed, 1, QFont(), QString());
        const QImage &b = target.picture();
        QCOMPARE(hex(ref::pixel(b, 2, 1)), hex(0xF0F0F0)); // first gradient row: clBtnFace
        // The gradient fills rows 1 to 18, which are 18 steps. Row 1 is step 0 and plain
        // clBtnFace, so row 18 is step 17, or 17/18.
        QCOMPARE(hex(ref::pixel(b, 57, 18)), hex(BlendColors(clBtnFace, Sh(6), 17.0 / 18.0)));
        QCOMPARE(hex(ref::pixel(b, 58, 10)), hex(clWhite));
        QCOMPARE(hex(ref::pixel(b, 30, 19)), hex(clWhite));
        QCOMPARE(hex(ref::pixel(b, 30, 20)), hex(0xA0A0A0));
        QCOMPARE(hex(ref::pixel(b, 59, 10)), hex(0xA0A0A0));
        // Only the two bottom corners show the background, red here. The outline ends one row
        // higher, at row 20, and row 21 between the corners is its soft shadow.
        QCOMPARE(hex(ref::pixel(b, 0, 21)), hex(clRed));
        QCOMPARE(hex(ref::pixel(b, 59, 21)), hex(clRed));
        QCOMPARE(hex(ref::pixel(b, 30, 21)), hex(0xD9D9D9));
        QCOMPARE(hex(ref::pixel(b, 0, 0)), hex(0xD4D4D4));
        QCOMPARE(hex(ref::pixel(b, 1, 1)), hex(0xDCDCDC));
    }

    void menuButtons_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        for (int state = 1; state <= 4; ++state)
            QTest::addRow("state %d", state) << state << true << 2 << 24;
        // With the top at 3, button row 22 lies over bar row 3 + 22 = 25 and row 23 over 26. This
        // catches code that takes the bar rows for a top of 2 as fixed.
        QTest::newRow("bottom corners on bar row 25, shadow on 26") << 2 << true << 3 << 24;
        QTest::newRow("disabled, asked pressed") << 3 << false << 2 << 24;
        // From button row 27 on, 2 + 27 = 29 is past the bar's last row, 28, so the lowest rows
        // have no bar behind them.
        QTest::newRow("taller than the bar") << 2 << true << 2 << 30;
        // The top at 40 is already beyond the 29 bar rows, so no part of the button has a bar row
        // behind it.
        QTest::newRow("below the bar") << 3 << true << 40 << 24;
    }
    void menuButtons()
    {
        QFETCH(int, state);
        QFETCH(bool, enabled);
        QFETCH(int, top);
        QFETCH(int, height);
        QWidget parent;
        parent.resize(300, 100);
        // Bar and button share a parent, so their positions have one origin. With the bar at y 0,
        // the button's top is also the number of the bar row behind its first row.
        SkinImage bar(&parent);
        bar.setGeometry(0, 0, 300, 29);
        bar.setStretch(true);
        // The bar has to be drawn before the button, which takes the rows behind it from the bar's
        // picture.
        SkinMenuBar(bar);
        SkinImage button(&parent);
        button.setGeometry(51, top, 49, height);
        // The widget's enabled flag goes along with the state argument, and the rule receives
        // both. In the disabled row the button is asked for state 3 all the same.
        button.setEnabled(enabled);
        SkinMenuButton(button, bar, state, QFont(), QString());
        const auto barRow = [](int r) { return ref::menuBar(r); };
        const Rule expected = [&](int x, int y) {
            return ref::menuButton(x, y, 49, height, top, state, enabled, barRow, 29);
        };
        QCOMPARE(button.picture().size(), QSize(49, height));
        QCOMPARE(mismatch(button.picture(), expected), QString());
    }

    void captions()
    {
        QFont font(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
        // Without smoothing, a glyph pixel has exactly the caption colour, so it can be looked up
        // by value.
        font.setStyleStrategy(QFont::NoAntialias);
        QWidget parent;
        SkinImage bar(&parent);
        bar.setGeometry(0, 0, 300, 29);
        SkinMenuBar(bar);
        SkinImage button(&parent);
        button.setGeometry(2, 2, 80, 24);
        // Collects the colours and drops their places, so the checks do not depend on where the
        // font puts its glyphs.
        const auto colours = [](const QImage &image) {
            QSet<TColor> set;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    set.insert(ref::pixel(image, x, y));
            return set;
        };

        SkinMenuButton(button, bar, 2, font, QStringLiteral("File"), clRed);
        QVERIFY(colours(button.picture()).contains(clRed));
        // State 3 is asked for next, but a disabled button must ignore both it and the red caption
        // colour: the text is embossed in grey and white, and the outline is missing.
        button.setEnabled(false);
        SkinMenuButton(button, bar, 3, font, QStringLiteral("File"), clRed);
        const QSet<TColor> embossed = colours(button.picture());
        QVERIFY(!embossed.contains(clRed));
        QVERIFY(embossed.contains(0x6D6D6D)); // grey text
        QVERIFY(embossed.contains(clWhite));  // highlight text, one pixel right and down
        QVERIFY(!embossed.contains(0xA0A0A0)); // flat: no outline

        // Centred: an empty caption and a wide one both stay inside the bitmap.
        SkinImage push;
        push.resize(40, 22);
        SkinButton(push, clBtnFace, 1, font, QStringLiteral("A caption much wider than the button"));
        QCOMPARE(push.picture().size(), QSize(40, 22));
        QVERIFY(colours(push.picture()).contains(clBlack));
        // Drawn on the same target as the wide caption, so black pixels left over from that call
        // would fail the check.
        SkinButton(push, clBtnFace, 1, font, QString());
        QVERIFY(!colours(push.picture()).contains(clBlack));
    }

    void tinyTargets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("2x2") << QSize(2, 2);
        QTest::newRow("3x1") << QSize(3, 1);
    }
    void tinyTargets()
    {
        QFETCH(QSize, size);
        QWidget parent;
        SkinImage bar(&parent), image(&parent);
        SkinMenuBar(bar);
        image.resize(size);
        const QString caption = QStringLiteral("Ok");
        // At 60 wide the gradient covers columns 2 to 57, leaving 4 for the edges. A target of 1
        // to 3 pixels has no inner part at all, so drawing must cope with negative widths and
        // heights.
        for (int state = 1; state <= 3; ++state) {
            SkinButton(image, clBtnFace, state, QFont(), caption);
            // An empty size must leave an empty picture rather than one of some minimum size; the
            // others keep the exact size asked for.
            QCOMPARE(image.picture().size(), size.isEmpty() ? QSize(0, 0) : size);
            SkinRightButton(image, clBtnFace, state, QFont(), caption);
            SkinMenuButton(image, bar, state, QFont(), caption);
        }
        SkinFrame(image, clWindow);
        SkinFlatBar(image);
        SkinPanel(image);
        // This bar was never drawn and has no picture, so the button must manage without any rows
        // behind it.
        SkinImage noBar;
        SkinMenuButton(image, noBar, 2, QFont(), caption);
        QCOMPARE(image.picture().isNull(), size.isEmpty());
    }

    void splitter_data()
    {
        QTest::addColumn<bool>("flat");
        QTest::addColumn<int>("height");
        // Higher than the 512 rows of SkinTrackBitmap, so one copy does not fill the buffer; the
        // next row is the exact fit.
        QTest::newRow("track, 1000 high") << false << 1000;
        QTest::newRow("track, 512 high") << false << 512;
        QTest::newRow("flat") << true << 300;
    }
    void splitter()
    {
        QFETCH(bool, flat);
        QFETCH(int, height);
        ref::SplitterProbe probe;
        probe.flat = flat;
        probe.resize(12, height);
        // Grabbing makes the widget paint, and painting fills the global SkinBackBuffer. The
        // buffer may therefore be checked only after this line.
        const QImage shown = probe.grab().toImage();
        QCOMPARE(SkinBackBuffer.size(), QSize(12, height));
        const Rule expected = [flat](int x, int) {
            if (flat)
                return x == 0 ? TColor(0xA0A0A0) : TColor(0xF0F0F0);
            return ref::track(x);
        };
        QCOMPARE(mismatch(SkinBackBuffer, expected), QString());
        // The grabbed image may come in another pixel format, so it is converted to the one the
        // other images here use. This checks what reached the widget, and the line before it the
        // buffer.
        QCOMPARE(mismatch(shown.convertToFormat(QImage::Format_RGB32), expected), QString());
    }

    void selectionColours()
    {
        QCOMPARE(hex(SkinSelectionColor), hex(0x00827156));
        QCOMPARE(hex(SkinSelectionTextColor), hex(0x00FFFFFF));
        // Over a white window the skin uses its own selection colours; over any other it should
        // take the highlight colours of the scheme. SkinInitialize must run again, because the
        // choice is made there.
        SetSysColorProvider(&NonWhiteWindow);
        SkinInitialize();
        QCOMPARE(hex(SkinSelectionColor), hex(clHighlight));
        QCOMPARE(hex(SkinSelectionTextColor), hex(clHighlightText));
        // Puts the test scheme back for the tests that follow, and the last check shows that the
        // choice also works in this direction.
        SetSysColorProvider(&ref::TestColors);
        SkinInitialize();
        QCOMPARE(hex(SkinSelectionColor), hex(0x00827156));
    }

    // With no scheme of its own the skin follows the palette, and a bitmap keeps the colours
    // of the moment it was built.
    void paletteColours()
    {
        const QPalette saved = QGuiApplication::palette();
        // A null provider selects PaletteSysColor, which the check below confirms by address.
        SetSysColorProvider(nullptr);
        SkinInitialize();
        QVERIFY(CurrentSysColorProvider() == &PaletteSysColor);
        QPalette palette = saved;
        palette.setColor(QPalette::Button, QColor(0x10, 0x20, 0x30));
        // Base stays white while Button changes, so the only difference between the two palettes
        // is the button colour that is measured.
        palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
        QGuiApplication::setPalette(palette);
        QCOMPARE(hex(ColorToRGB(clBtnFace)), hex(RGBColor(0x10, 0x20, 0x30)));
        SkinImage flat;
        flat.resize(1, 4);
        SkinFlatBar(flat);
        palette.setColor(QPalette::Button, QColor(0x40, 0x50, 0x60));
        QGuiApplication::setPalette(palette);
        // The colour lookup follows the new palette at once, without another SkinInitialize. Only
        // the bitmap drawn earlier keeps its old pixels.
        QCOMPARE(hex(ColorToRGB(clBtnFace)), hex(RGBColor(0x40, 0x50, 0x60)));
        QCOMPARE(hex(ref::pixel(flat.picture(), 0, 0)), hex(RGBColor(0x10, 0x20, 0x30)));

        // The palette belongs to the whole application and the provider to the whole skin, so both
        // go back, and the skin is set up again from the test scheme.
        QGuiApplication::setPalette(saved);
        SetSysColorProvider(&ref::TestColors);
        SkinInitialize();
    }
};

QTEST_MAIN(BitmapsTest)
#include "bitmaps_test.moc"
