// The skin's surfaces side by side in a real window, grabbed from the screen and compared pixel
// for pixel with an image computed from the bitmap rules (reference.h) and the caption placement.
#include "reference.h"
#include "skin.h"

#include <QPainter>
#include <QScreen>
#include <QtTest>

namespace {

constexpr TColor kWindowBack = 0x302010;

QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Fills `rect` of `image` from a rule in the rectangle's own coordinates.
void paintRule(QImage &image, const QRect &rect, const std::function<TColor(int, int)> &rule)
{
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            image.setPixel(rect.x() + x, rect.y() + y, ToQColor(rule(x, y)).rgb());
}

// A caption centred by the buttons' rule: x = W div 2 - width div 2, top at H div 2 - height div 2 - 1.
void paintCaption(QImage &image, const QRect &rect, const QString &caption, TColor colour, int dx = 0, int dy = 0)
{
    QPainter painter(&image);
    painter.setClipRect(rect);
    painter.setFont(testFont());
    const QFontMetrics metrics(testFont(), &image);
    const int x = rect.width() / 2 - metrics.horizontalAdvance(caption) / 2;
    const int top = rect.height() / 2 - metrics.height() / 2 - 1;
    painter.setPen(ToQColor(colour));
    painter.drawText(rect.x() + x + dx, rect.y() + top + dy + metrics.ascent(), caption);
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetSysColorProvider(&ref::TestColors);
        SkinInitialize();
    }

    void surfacesMatchTheRules()
    {
        QWidget window;
        window.setFont(testFont());
        window.setFixedSize(340, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ToQColor(kWindowBack));
        window.setPalette(palette);
        window.setAutoFillBackground(true);

        QImage expected(340, 200, QImage::Format_RGB32);
        expected.fill(ToQColor(kWindowBack));

        auto image = [&](const QRect &rect) {
            auto *w = new SkinImage(&window);
            w->setGeometry(rect);
            return w;
        };

        // Menu bar with three buttons, one of them disabled.
        SkinImage *bar = image({0, 0, 300, 29});
        bar->setStretch(true);
        SkinMenuBar(*bar);
        paintRule(expected, bar->geometry(), [](int, int y) { return ref::menuBar(y); });
        const auto barRow = [](int r) { return ref::menuBar(r); };
        const struct { int left, width, look; bool enabled; const char *caption; } menus[] = {
            {2, 49, 1, true, "File"}, {51, 49, 2, true, "Edit"}, {100, 49, 3, true, "View"},
            {149, 100, 3, false, "Configurations"},
        };
        for (const auto &m : menus) {
            auto *button = new SkinImageButton(SkinImageButton::Style::Menu, QString::fromLatin1(m.caption), &window);
            button->setBar(bar);
            button->setGeometry(m.left, 2, m.width, 24);
            button->setEnabled(m.enabled);
            button->paintLook(m.look);
            const QRect r = button->geometry();
            paintRule(expected, r, [&](int x, int y) {
                return ref::menuButton(x, y, r.width(), r.height(), 2, m.look, m.enabled, barRow, 29);
            });
            if (m.enabled) {
                paintCaption(expected, r, button->caption(), clWindowText);
            } else {
                paintCaption(expected, r, button->caption(), clHighlightText, 1, 1);
                paintCaption(expected, r, button->caption(), clGrayText);
            }
        }

        // Dialog buttons in their three looks and the "..." button.
        for (int look = 1; look <= 3; ++look) {
            auto *button = new SkinImageButton(SkinImageButton::Style::Push, QStringLiteral("Ok"), &window);
            button->setGeometry(10 + 70 * (look - 1), 40, 60, 22);
            button->paintLook(look);
            const QRect r = button->geometry();
            paintRule(expected, r, [&](int x, int y) { return ref::button(x, y, 60, 22, look, clBtnFace); });
            paintCaption(expected, r, QStringLiteral("Ok"), clWindowText);
        }
        auto *dots = new SkinImageButton(SkinImageButton::Style::Right, QStringLiteral("..."), &window);
        dots->setGeometry(220, 40, 49, 22);
        dots->paintLook(1);
        paintRule(expected, dots->geometry(), [](int x, int y) { return ref::rightButton(x, y, 49, 22, 1, clBtnFace); });
        paintCaption(expected, dots->geometry(), QStringLiteral("..."), clWindowText);

        // Frame, shade strips, panel and flat bar.
        SkinImage *frame = image({10, 70, 120, 16});
        SkinFrame(*frame, clWindow);
        paintRule(expected, frame->geometry(), [](int x, int y) { return ref::frame(x, y, 120, 16, clWindow); });
        const struct { int top; TColor colour; } strips[] = {{70, clWindow}, {80, 0x404040}};
        for (const auto &s : strips) {
            SkinImage *strip = image({140, s.top, 100, 6});
            strip->setStretch(true);
            SkinShadeStrip(*strip, s.colour);
            paintRule(expected, strip->geometry(), [&](int, int y) { return ref::shadeStrip(y, s.colour); });
        }
        SkinImage *panel = image({0, 100, 300, 46});
        panel->setStretch(true);
        SkinPanel(*panel);
        paintRule(expected, panel->geometry(), [](int, int y) { return ref::panel(y, 46); });
        SkinImage *flatBar = image({0, 150, 300, 32});
        flatBar->setStretch(true);
        SkinFlatBar(*flatBar);
        paintRule(expected, flatBar->geometry(), [](int, int y) { return ref::flatBar(y, 32); });

        // Splitters: the track and the flat look.
        auto *track = new ref::SplitterProbe(&window);
        track->setGeometry(304, 0, 12, 200);
        paintRule(expected, track->geometry(), [](int x, int) { return ref::track(x); });
        auto *flat = new ref::SplitterProbe(&window);
        flat->flat = true;
        flat->setGeometry(320, 0, 6, 200);
        paintRule(expected, flat->geometry(), [](int x, int) { return x == 0 ? ref::rgb(clBtnShadow) : ref::rgb(clBtnFace); });

        // Other tests share the screen: stand in a corner, on top, and grab until nothing covers us.
        const QRect available = QGuiApplication::primaryScreen()->geometry();
        window.move(available.right() - 360, available.bottom() - 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScreen *screen = window.screen();
        if (screen->depth() < 24)
            QSKIP("the screen has fewer than 24 bits per pixel");

        QImage shot;
        QString first;
        int differing = -1;
        for (int attempt = 0; attempt < 20 && differing != 0; ++attempt) {
            window.raise();
            QTest::qWait(50);
            shot = screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            if (shot.size() != expected.size())
                continue;
            differing = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    if (shot.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                        first = QStringLiteral("(%1, %2): %3 expected %4").arg(x).arg(y)
                                    .arg(shot.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                    .arg(expected.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        }
        const QString dir = QStringLiteral(MORVANE_TEST_BIN_DIR);
        shot.save(dir + QStringLiteral("/skin_screenshot.png"));
        if (differing != 0)
            expected.save(dir + QStringLiteral("/skin_screenshot_expected.png"));
        QCOMPARE(shot.size(), expected.size());
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, first %2").arg(differing).arg(first)));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "screenshot_test.moc"
