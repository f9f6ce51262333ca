// The About window: its texts, its buttons' looks on every show, the mail link and closing.
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "infowin.h"
#include "skin.h"

// Tests the window through real modal shows. As exec() blocks, the checks run from a timer inside
// it, and what they see is copied to locals for comparing after the window has closed.
class AboutTest : public QObject {
  Q_OBJECT

  // Runs `during` once the modal window is up, then closes it the way `close` says.
  void runModal(TWindow_About& about, const std::function<void()>& during, const std::function<void()>& close) {
    // Capturing by reference holds because exec() does not return before the timer has fired and
    // `close` has ended the show. If `close` did not end it, the test would hang.
    QTimer::singleShot(100, [&] {
      during();
      close();
    });
    about.exec();
  }

 private slots:
  // Runs once, before the first test makes a window.
  void initTestCase() { SkinInitialize(); }

  void textsAndLayout() {
    TWindow_About about;
    // A failed QCOMPARE in the lambda returns only from the lambda, and the window still closes.
    // The flag shows that the checks got to their end.
    bool checked = false;
    runModal(
        about,
        [&] {
          QCOMPARE(about.windowTitle(), QStringLiteral("About Morvane"));
          QCOMPARE(about.size(), QSize(401, 137));
          QCOMPARE(about.VexaLab01->text(), QStringLiteral("Version: 1.2"));
          QCOMPARE(about.VexaLab02->text(), QStringLiteral("Author: Morvane Developers"));
          QCOMPARE(about.VexaLab03->text(), QStringLiteral("Date: 29.10.2013"));
          QCOMPARE(about.VexaLab01->font().pixelSize(), 11);
          QCOMPARE(about.VexaButton01->caption(), QStringLiteral("dev@morvane.invalid"));
          QCOMPARE(about.VexaButton02->caption(), QStringLiteral("Ok"));
          QCOMPARE(about.Vexalogo->picture().size(), QSize(48, 48));
          // A centre pixel unlike the window colour shows that a picture was really drawn.
          QVERIFY(about.Vexalogo->picture().pixel(24, 24) != ToQColor(clWindow).rgb());
          checked = true;
        },
        [&] { QTest::mouseClick(about.VexaButton02, Qt::LeftButton, {}, QPoint(10, 10)); });
    QVERIFY(checked);
    QVERIFY(about.isHidden());
  }

  void everyShowPaintsBothButtonsNormal() {
    TWindow_About about;
    runModal(
        about, [&] {
          // Closed while both look pressed, as a press that never saw its release leaves them.
          about.VexaButton01->paintLook(3);
          about.VexaButton02->paintLook(3);
        },
        [&] { about.close(); });
    // The pressed look outlasts closing, so it must be the next show that sets the buttons back to
    // 1.
    QCOMPARE(about.VexaButton01->look(), uint8_t(3));
    // Starts at 0, which is neither the normal look (1) nor the pressed one (3), so a show that
    // never ran its checks fails.
    uint8_t looks[2] = {};
    runModal(
        about, [&] { looks[0] = about.VexaButton01->look(), looks[1] = about.VexaButton02->look(); },
        [&] { about.close(); });
    QCOMPARE(looks[0], uint8_t(1));
    QCOMPARE(looks[1], uint8_t(1));
  }

  void leftPressShowsPressedOtherButtonsDoNot() {
    TWindow_About about;
    uint8_t looks[3] = {};
    runModal(
        about,
        [&] {
          QTest::mousePress(about.VexaButton01, Qt::RightButton, {}, QPoint(10, 10));
          looks[0] = about.VexaButton01->look();
          QTest::mouseRelease(about.VexaButton01, Qt::RightButton, {}, QPoint(10, 10));
          QTest::mousePress(about.VexaButton02, Qt::LeftButton, {}, QPoint(10, 10));
          looks[1] = about.VexaButton02->look();
          // The press sets the look to 3; letting go outside must set it back to 1 without
          // counting as a click.
          QTest::mouseRelease(about.VexaButton02, Qt::LeftButton, {}, QPoint(200, 10));  // released outside: no Ok
          looks[2] = about.VexaButton02->look();
        },
        [&] { about.close(); });
    QCOMPARE(looks[0], uint8_t(1));
    QCOMPARE(looks[1], uint8_t(3));
    QCOMPARE(looks[2], uint8_t(1));
  }

  // Qt pairs this with the test of the same name without "_data" and runs that once per row.
  void mailButtonOpensTheLinkAndTheWindowStays_data() {
    QTest::addColumn<bool>("opens");
    QTest::newRow("mail program opens") << true;
    QTest::newRow("no mail program") << false;
  }
  void mailButtonOpensTheLinkAndTheWindowStays() {
    QFETCH(bool, opens);
    TWindow_About about;
    QList<QUrl> opened;
    // Replaces the opener, so no mail program starts, and returns the row's result to the window.
    about.OpenUrl = [&](const QUrl& url) {
      opened << url;
      return opens;
    };
    bool stayed = false;
    runModal(
        about,
        [&] {
          QTest::mouseClick(about.VexaButton01, Qt::LeftButton, {}, QPoint(10, 10));
          // Read straight after the click, before the close step hides the window anyway.
          stayed = about.isVisible();
        },
        [&] { about.close(); });
    QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("mailto:dev@morvane.invalid"))}));
    QVERIFY(stayed);
  }

  void closeBoxEndsTheShowAsOkDoes() {
    TWindow_About about;
    runModal(about, [] {}, [&] { about.close(); });
    QVERIFY(about.isHidden());
    // Shows the same window again, so closing by the box must also leave it fit for another show.
    runModal(about, [] {}, [&] { QTest::mouseClick(about.VexaButton02, Qt::LeftButton, {}, QPoint(10, 10)); });
    QVERIFY(about.isHidden());
  }
};

// Lets a shared runner call this test; the result is qExec's, 0 when all passed. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
int runAboutTest(int argc, char** argv) {
  AboutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "about_test.moc"
