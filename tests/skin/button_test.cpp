// The image button's looks and Tag as the mouse drives them, in a shown window.
#include "reference.h"
#include "skin.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

struct Bar {
    QWidget window;
    SkinImage *strip;
    SkinImageButton *menu;
    SkinImageButton *push;

    Bar()
    {
        window.resize(300, 80);
        strip = new SkinImage(&window);
        strip->setGeometry(0, 0, 300, 29);
        strip->setStretch(true);
        SkinMenuBar(*strip);
        menu = new SkinImageButton(SkinImageButton::Style::Menu, QStringLiteral("View"), &window);
        menu->setBar(strip);
        menu->setGeometry(100, 2, 49, 24);
        push = new SkinImageButton(SkinImageButton::Style::Push, QStringLiteral("Ok"), &window);
        push->setGeometry(200, 40, 73, 25);
        push->setTag(2);
    }
};

void move(QWidget *widget, QPoint pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// The bitmap a builder makes for this button in this state, to compare looks by picture.
QImage menuLook(SkinImageButton &button, const SkinImage &strip, uint8_t state, bool enabled = true)
{
    SkinImage probe(button.parentWidget());
    probe.setGeometry(button.geometry());
    probe.setEnabled(enabled);
    SkinMenuButton(probe, strip, state, button.font(), button.caption());
    return probe.picture();
}

} // namespace

class ButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Bar> bar;

private slots:
    void initTestCase()
    {
        SetSysColorProvider(&ref::TestColors);
        SkinInitialize();
    }

    void init()
    {
        bar = std::make_unique<Bar>();
        bar->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar->window));
    }
    void cleanup() { bar.reset(); }

    void startsNormal()
    {
        QCOMPARE(bar->menu->look(), uint8_t(1));
        QCOMPARE(bar->menu->picture(), menuLook(*bar->menu, *bar->strip, 1));
        QCOMPARE(bar->push->picture().size(), QSize(73, 25));
    }

    // The click comes while the button is still held: Tag 1 and the pressed look.
    void clickWhileHeld()
    {
        SkinImageButton *button = bar->menu;
        int tagAtClick = -1, lookAtClick = -1;
        connect(button, &SkinImage::clicked, this, [&] {
            tagAtClick = button->tag();
            lookAtClick = button->look();
        });
        QSignalSpy released(button, &SkinImageButton::released);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->look(), uint8_t(3));
        QCOMPARE(button->tag(), 1);
        QCOMPARE(button->picture(), menuLook(*button, *bar->strip, 3));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(tagAtClick, 1);
        QCOMPARE(lookAtClick, 3);
        QCOMPARE(released.count(), 1);
        QCOMPARE(button->look(), uint8_t(1));
        QCOMPARE(button->tag(), 0);
    }

    void heldButtonIgnoresMovesAndLeave()
    {
        SkinImageButton *button = bar->menu;
        QSignalSpy clicked(button, &SkinImage::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        move(button, QPoint(20, 12));
        leave(button);
        QCOMPARE(button->look(), uint8_t(3));
        QCOMPARE(button->tag(), 1);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 50)); // released off the button
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(button->look(), uint8_t(1));
        QCOMPARE(button->tag(), 0);
    }

    void hotUntilLeft()
    {
        SkinImageButton *button = bar->menu;
        QSignalSpy hot(button, &SkinImageButton::hot);
        move(button, QPoint(5, 5));
        QCOMPARE(button->look(), uint8_t(2));
        QVERIFY(hot.count() >= 1);
        QCOMPARE(button->picture(), menuLook(*button, *bar->strip, 2));
        leave(button);
        QCOMPARE(button->look(), uint8_t(1));
        move(button, QPoint(6, 5));
        button->leave(); // what the window does on a move elsewhere
        QCOMPARE(button->look(), uint8_t(1));
    }

    void rightClickChangesNothing()
    {
        SkinImageButton *button = bar->menu;
        QSignalSpy clicked(button, &SkinImage::clicked);
        const QImage before = button->picture();
        QTest::mousePress(button, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(button->tag(), 0);
        QCOMPARE(button->look(), uint8_t(1));
        QCOMPARE(button->picture(), before);
        QCOMPARE(clicked.count(), 0);
    }

    // Dialog buttons are never hot and leave their Tag (which names them) alone.
    void pushButton()
    {
        SkinImageButton *button = bar->push;
        QSignalSpy clicked(button, &SkinImage::clicked);
        move(button, QPoint(5, 5));
        QCOMPARE(button->look(), uint8_t(1));
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->look(), uint8_t(3));
        QCOMPARE(button->tag(), 2);
        SkinImage probe;
        probe.resize(73, 25);
        SkinButton(probe, clBtnFace, 3, button->font(), QStringLiteral("Ok"));
        QCOMPARE(button->picture(), probe.picture());
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->look(), uint8_t(1));
        QCOMPARE(button->tag(), 2);
        QCOMPARE(clicked.count(), 1);
    }

    void disabledIsFlat()
    {
        SkinImageButton *button = bar->menu;
        button->paintLook(3);
        button->setEnabled(false);
        QCOMPARE(button->picture(), menuLook(*button, *bar->strip, 1, false));
        QVERIFY(button->picture() != menuLook(*button, *bar->strip, 3));
        QVERIFY(button->picture() != menuLook(*button, *bar->strip, 1)); // the caption is embossed
    }

    // Disabled while held, the button gets no release: enabling it again shows it normal, not held.
    void disabledWhileHeld()
    {
        SkinImageButton *button = bar->menu;
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        button->setEnabled(false);
        button->setEnabled(true);
        QCOMPARE(button->tag(), 0);
        QCOMPARE(button->look(), uint8_t(1));
        QCOMPARE(button->picture(), menuLook(*button, *bar->strip, 1));
        move(button, QPoint(5, 5));
        QCOMPARE(button->look(), uint8_t(2));
    }

    // A handler that deletes the button on its click leaves nothing dangling.
    void deletedByItsClick()
    {
        SkinImageButton *button = bar->push;
        connect(button, &SkinImage::clicked, button, [button] { delete button; });
        QPointer<SkinImageButton> watch(button);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(watch.isNull());
    }
};

QTEST_MAIN(ButtonTest)
#include "button_test.moc"
