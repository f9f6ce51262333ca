// The viewer inside the real main window: opening real files, the display's pixels against
// the decoded texture, zoom and pan by the mouse, the 3D switch, the animation, the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QFileDialog>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "message_box.h"
#include "pending_windows.h"
#include "program.h"
#include "system.h"
#include "test_files.h"
#include "texlib.h"
#include "vantor.h"
#include "vtf_state.h"
#include "vtf_writer.h"

namespace {

QRgb texel(const std::vector<uint8_t>& px, int w, int x, int y, bool rgba) {
  const uint8_t* p = px.data() + (size_t(y) * w + x) * (rgba ? 4 : 3);
  return qRgb(p[0], p[1], p[2]);
}

// The decoded current level, as the display was given it.
std::vector<uint8_t> decodedLevel(bool& rgba) {
  rgba = VTFState.DestFormat == 0;
  std::vector<uint8_t> px(size_t(VTFState.Width) * VTFState.Height * (rgba ? 4 : 3));
  VTFLibProcs.vlBindImage(VTFState.Image);
  const auto* data = VTFLibProcs.vlImageGetData(VTFState.Frame, VTFState.Face, VTFState.Slice, VTFState.Mip);
  if (!data || !VTFLibProcs.vlImageConvert(data, px.data(), VTFState.Width, VTFState.Height, VTFState.Format,
                                           VTFState.DestFormat))
    px.clear();
  return px;
}

QString describe(QRgb c) { return QString("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> data_;
  std::unique_ptr<TWin_Vantor> win_;
  int boxes_ = 0;

  QString writeVtf(const vtftest::VtfSpec& spec, const QString& name) {
    const QString path = data_->filePath(name);
    const auto file = vtftest::writeVtf(spec).file;
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
  }

  QImage grab() {
    auto* display = win_->VexaDisplay;
    return display->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }

  QPoint displayCentre() const { return {win_->VexaDisplay->width() / 2, win_->VexaDisplay->height() / 2}; }

 private slots:
  void init() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("the display needs xcb");
    data_ = std::make_unique<QTemporaryDir>();
    for (const char* lib : {"libvtflib.so", "libhllib.so"})
      QVERIFY(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + lib, data_->filePath(lib)));
    platform::SetDataFolderOverride(data_->path());
    boxes_ = 0;
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest&) {
      ++boxes_;
      return QMessageBox::Ok;
    });
    Options = TOptions{};
    Options.Smooth = false;
    View3D = TView3D{};
    VTFState = TVTFState{};
    win_ = std::make_unique<TWin_Vantor>();
    QVERIFY(win_->FormCreate({}));
    CreateSideWindows();
    win_->show();
    QVERIFY(QTest::qWaitForWindowExposed(win_.get()));
  }

  void cleanup() {
    if (win_) win_->close();
    DestroySideWindows();
    win_.reset();
    VTFLib_Free();
    HLLib_Free();
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
    data_.reset();
  }

  // Every real file opens with its name in the caption, and the display's centre at 100 %
  // shows the decoded texel there.
  void realFilesShowTheirPixels() {
    const QString root = QStringLiteral(MORVANE_FIXTURES_DIR "/vtf");
    if (!QFileInfo(root).isDir()) QSKIP("no shared fixtures beside the project");
    int opened = 0;
    QDirIterator it(root, {"*.vtf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains("/strata/")) continue;  // a version this program does not read
      win_->VV_FileProc(path);
      if (!VTFState.Loaded) continue;
      ++opened;
      QCOMPARE(win_->windowTitle(), "Morvane - " + QFileInfo(path).fileName());
      QVERIFY(!win_->VexaDisplay->isHidden());
      QCOMPARE(VTFState.Zoom, 100);
      bool rgba = false;
      const auto px = decodedLevel(rgba);
      QVERIFY2(!px.empty(), qPrintable(path));
      const QImage shot = grab();
      const int W = shot.width(), H = shot.height();
      const int tx = W / 2 - VTFState.PanX, ty = H / 2 - (H - VTFState.PanY - VTFState.DispH);
      if (tx < 0 || ty < 0 || tx >= VTFState.Width || ty >= VTFState.Height) continue;
      const uint8_t* t = px.data() + (size_t(ty) * VTFState.Width + tx) * (rgba ? 4 : 3);
      if (rgba && t[3] != 255) continue;  // blended over the checker
      const QRgb want = texel(px, VTFState.Width, tx, ty, rgba), got = shot.pixel(W / 2, H / 2);
      QVERIFY2(want == got, qPrintable(path + ": display " + describe(got) + ", texture " + describe(want)));
    }
    QVERIFY(opened >= 20);
  }

  // Real texture data cut to sides that are not powers of two, in four formats, shows at 100 %
  // texel for texel: against another program's decode of the same pixels and against the
  // library's decode of the level. Block formats are cut along their 4 x 4 blocks; texels with
  // alpha are seen over the checker, whose 8-pixel cells start at the image's corner.
  void realTexturesOfAnySizeShowExactly() {
    const QString root = QStringLiteral(MORVANE_FIXTURES_DIR);
    if (!QFileInfo(root + "/vtf").isDir()) QSKIP("no shared fixtures beside the project");
    struct Case {
      const char* source;
      const char* decoded;  // another program's decode of the whole source, where one is exact
      int32_t format;
      int side;             // of the source's top level, which ends the file
      int x, y, w, h;       // the cut, where it has the most edges
      uint32_t flags;
      int tolerance;        // against the other decode: DXT rounding differs between decoders
    } cases[] = {
        {"vtf/vtf-rs/rust_dxt5.vtf", "expected/vtf-rs/rust_dxt5.png", 15, 512, 104, 360, 80, 80, 0x2000, 3},
        // Partial blocks; the other decode beside it is of the image before compression.
        {"vtf/pillow/vtf_dxt1.vtf", nullptr, 13, 256, 132, 148, 3, 5, 0, 0},
        {"vtf/pillow/vtf_bgr888.vtf", "expected/pillow/vtf_bgr888.png", 3, 256, 41, 196, 100, 60, 0, 0},
        {"vtf/vtf-rs/rust_rgb_8_alpha.vtf", "expected/vtf-rs/rust_rgb_8_alpha.png", 0, 512, 74, 71, 257, 31, 0x2000, 0},
    };
    for (const Case& c : cases) {
      const QByteArray file = readFile(root + "/" + c.source);
      const QImage other =
          c.decoded ? QImage(root + "/" + c.decoded).convertToFormat(QImage::Format_ARGB32) : QImage();
      QVERIFY2(!file.isEmpty() && (!c.decoded || !other.isNull()), c.source);
      const bool block = c.format == 13 || c.format == 15;
      const int unit = block ? 4 : 1, bytes = c.format == 13 ? 8 : c.format == 15 ? 16 : c.format == 0 ? 4 : 3;
      const int perRow = c.side / unit;
      const char* top = file.constData() + file.size() - qsizetype(perRow) * perRow * bytes;
      vtftest::VtfSpec spec;
      spec.width = uint16_t(c.w);
      spec.height = uint16_t(c.h);
      spec.format = c.format;
      spec.flags = c.flags;
      vtftest::Bytes data;
      for (int row = c.y / unit; row < (c.y + c.h + unit - 1) / unit; ++row) {
        const char* from = top + (qsizetype(row) * perRow + c.x / unit) * bytes;
        data.insert(data.end(), from, from + ((c.w + unit - 1) / unit) * bytes);
      }
      QCOMPARE(qsizetype(data.size()), qsizetype(vtftest::imageDataSize(spec)));
      spec.imageData = data;
      win_->VV_FileProc(writeVtf(spec, QString("cut%1x%2.vtf").arg(c.w).arg(c.h)));
      QVERIFY2(VTFState.Loaded, c.source);
      QCOMPARE(QSize(VTFState.Width, VTFState.Height), QSize(c.w, c.h));
      QCOMPARE(VTFState.Zoom, 100);
      bool rgba = false;
      const auto ours = decodedLevel(rgba);
      QCOMPARE(rgba, c.flags != 0);
      const QImage shot = grab();
      const int left = VTFState.PanX, topRow = shot.height() - VTFState.PanY - VTFState.DispH;
      // What a texel looks like on the display.
      const auto seen = [rgba](int r, int g, int b, int a, int x, int y) {
        if (!rgba) return qRgb(r, g, b);
        const double under = (x & 8) == (y & 8) ? 204 : 255, k = a / 255.0;
        return qRgb(qRound(r * k + under * (1 - k)), qRound(g * k + under * (1 - k)), qRound(b * k + under * (1 - k)));
      };
      const auto apart = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      };
      int wrong = 0, wrongOther = 0;
      QString first, firstOther;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const QRgb got = shot.pixel(left + x, topRow + y);
          const uint8_t* t = ours.data() + (size_t(y) * c.w + x) * (rgba ? 4 : 3);
          const QRgb mine = seen(t[0], t[1], t[2], rgba ? t[3] : 255, x, y);
          // Blending may round either way.
          if (apart(got, mine) > (rgba ? 1 : 0) && wrong++ == 0)
            first = QString("texel %1,%2 shows %3 for %4").arg(x).arg(y).arg(describe(got), describe(mine));
          if (!c.decoded) continue;
          const QRgb o = other.pixel(c.x + x, c.y + y);
          const QRgb theirs = seen(qRed(o), qGreen(o), qBlue(o), qAlpha(o), x, y);
          if (apart(got, theirs) > c.tolerance + (rgba ? 1 : 0) && wrongOther++ == 0)
            firstOther = QString("texel %1,%2 shows %3 for %4").arg(x).arg(y).arg(describe(got), describe(theirs));
        }
      QVERIFY2(wrong == 0, qPrintable(QString("%1 cut to %2x%3: %4 of %5 pixels differ from the decode, first %6")
                                          .arg(c.source).arg(c.w).arg(c.h).arg(wrong).arg(c.w * c.h).arg(first)));
      QVERIFY2(wrongOther == 0, qPrintable(QString("%1 cut to %2x%3: %4 pixels differ from %5, first %6")
                                               .arg(c.source).arg(c.w).arg(c.h).arg(wrongOther).arg(QString(c.decoded), firstOther)));
    }
  }

  // Each texture shows its own texels and nothing of the one before, whose decode and upload
  // buffers were as large or larger: a large one, a small one with partial blocks, a second
  // small one, then one that loads but gives no picture and leaves only the background.
  void eachTextureShowsOnlyItsOwnPixels() {
    GL_SetClearColor(0x00336699);
    const QRgb background = qRgb(0x99, 0x66, 0x33);
    struct Step { uint16_t side; int32_t format; uint32_t seed; bool shows; } steps[] = {
        {400, 2, 1, true}, {5, 13, 2, true}, {3, 2, 3, true}, {8, 7, 4, false}};
    for (const Step& step : steps) {
      vtftest::VtfSpec spec;
      spec.width = spec.height = step.side;
      spec.format = step.format;
      spec.imageData = vtftest::pattern(size_t(vtftest::imageDataSize(spec)), step.seed);
      const QString name = QString("step%1.vtf").arg(step.seed);
      win_->VV_FileProc(writeVtf(spec, name));
      QCOMPARE(VTFState.Loaded, step.shows);
      bool rgba = false;
      const auto px = step.shows ? decodedLevel(rgba) : std::vector<uint8_t>();
      const QImage shot = grab();
      const int left = VTFState.PanX, top = shot.height() - VTFState.PanY - VTFState.DispH;
      int wrong = 0;
      QString first;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
          const int tx = x - left, ty = y - top;
          const bool inside = step.shows && tx >= 0 && ty >= 0 && tx < VTFState.Width && ty < VTFState.Height;
          const QRgb want = inside ? texel(px, VTFState.Width, tx, ty, rgba) : background;
          if (shot.pixel(x, y) != want && wrong++ == 0)
            first = QString("%1,%2 shows %3 for %4").arg(x).arg(y).arg(describe(shot.pixel(x, y)), describe(want));
        }
      QVERIFY2(wrong == 0, qPrintable(name + ": " + QString::number(wrong) + " pixels wrong, first " + first));
    }
  }

  // The background follows the clear colour set outside painting, in RGB order.
  void backgroundColour() {
    vtftest::VtfSpec spec;
    win_->VV_FileProc(writeVtf(spec, "small.vtf"));
    GL_SetClearColor(0x00336699);
    QCOMPARE(grab().pixel(1, 1), qRgb(0x99, 0x66, 0x33));
    GL_SetClearColor(0xFF00000C);  // the workspace colour
    QCOMPARE(grab().pixel(1, 1), qRgb(171, 171, 171));
  }

  // A closed texture leaves no picture of itself behind on the display.
  void closedTextureLeavesTheBackground() {
    vtftest::VtfSpec spec;
    win_->VV_FileProc(writeVtf(spec, "small.vtf"));
    GL_SetClearColor(0x00336699);
    const QImage open = grab();
    QVERIFY(open.pixel(open.width() / 2, open.height() / 2) != qRgb(0x99, 0x66, 0x33));
    win_->VTF_Close();
    const QImage closed = grab();
    QCOMPARE(closed.pixel(closed.width() / 2, closed.height() / 2), qRgb(0x99, 0x66, 0x33));
  }

  void tooWideOpensNothingAndSaysWhyWithoutABox() {
    vtftest::VtfSpec spec;
    spec.width = 4097;
    spec.height = 4;
    spec.format = 13;
    win_->VV_FileProc(writeVtf(spec, "wide.vtf"));
    QVERIFY(!VTFState.Loaded);
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - wide.vtf"));
    QVERIFY(!win_->VexaDisplay->isHidden());
    QVERIFY(win_->VV_FailureText().contains(QStringLiteral("4097")));
    QCOMPARE(boxes_, 0);
  }

  // The wheel zooms about the cursor; a left drag pans and a lost release still ends it.
  void zoomAndPanWithTheMouse() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 64;
    win_->VV_FileProc(writeVtf(spec, "plain.vtf"));
    QVERIFY(VTFState.Loaded);
    win_->VTF_Zoom(true);
    QCOMPARE(VTFState.Zoom, 200);
    QCOMPARE(VTFState.DispW, 128);
    win_->VTF_Zoom(false);
    QCOMPARE(VTFState.Zoom, 100);
    // One notch of the wheel over the focused display is one step.
    win_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
    win_->VexaDisplay->setFocus();
    const QPointF at(displayCentre());
    QWheelEvent wheel(at, win_->VexaDisplay->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(win_->VexaDisplay, &wheel);
    QCOMPARE(VTFState.Zoom, 200);
    win_->VTF_ResetView();

    auto* display = win_->VexaDisplay;
    const QPoint c = displayCentre();
    const int panX = VTFState.PanX, panY = VTFState.PanY;
    QTest::mousePress(display, Qt::LeftButton, {}, c);
    QVERIFY(VTFState.Dragging);
    QTest::mouseMove(display, c + QPoint(10, 5));
    QVERIFY(VTFState.Dragging);
    QCOMPARE(VTFState.PanX, panX + 10);
    QCOMPARE(VTFState.PanY, panY - 5);
    win_->VTF_Zoom(true);  // no zoom while dragging
    QCOMPARE(VTFState.Zoom, 100);
    QTest::mouseRelease(display, Qt::LeftButton, {}, c + QPoint(10, 5));
    QVERIFY(!VTFState.Dragging);
    VTFState.Dragging = true;  // a release that never came
    QTest::mouseMove(display, c);
    QVERIFY(!VTFState.Dragging);
    // A press beside the image starts nothing.
    QTest::mousePress(display, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!VTFState.Dragging);
    QTest::mouseRelease(display, Qt::LeftButton, {}, QPoint(2, 2));
  }

  // The second press of a double click is a press too: a quick click then drag pans.
  void doubleClickThenDragPans() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 64;
    win_->VV_FileProc(writeVtf(spec, "plain.vtf"));
    QVERIFY(VTFState.Loaded);
    auto* display = win_->VexaDisplay;
    const QPoint c = displayCentre();
    const int panX = VTFState.PanX, panY = VTFState.PanY;
    QTest::mouseClick(display, Qt::LeftButton, {}, c);
    QTest::mouseDClick(display, Qt::LeftButton, {}, c);
    QVERIFY(VTFState.Dragging);
    QTest::mouseMove(display, c + QPoint(-7, 4));
    QCOMPARE(VTFState.PanX, panX - 7);
    QCOMPARE(VTFState.PanY, panY - 4);
    QTest::mouseRelease(display, Qt::LeftButton, {}, c + QPoint(-7, 4));
    QVERIFY(!VTFState.Dragging);
  }

  void threeDShowsTheShapeAndReturns() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 16;
    spec.format = 2;
    spec.imageData = vtftest::Bytes(vtftest::imageDataSize(spec), 0);
    for (size_t i = 0; i < spec.imageData->size(); i += 3) (*spec.imageData)[i + 1] = 220;
    win_->VV_FileProc(writeVtf(spec, "green.vtf"));
    QVERIFY(VTFState.Loaded);
    win_->VTF_Zoom(true);
    const int zoom = VTFState.Zoom, panX = VTFState.PanX;
    View3D.Lighting = false;
    VTF_Switch3D();
    QVERIFY(View3D.Mode3D);
    QCOMPARE(View3D.Distance, -6.0f);
    const QImage shot = grab();
    const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
    QVERIFY2(qGreen(centre) > 200 && qRed(centre) < 20, qPrintable(describe(centre)));
    win_->VTF_Zoom(true);
    QCOMPARE(View3D.Distance, -5.0f);
    // A left drag turns the scene by the cursor's movement and puts the cursor back.
    auto* display = win_->VexaDisplay;
    QTest::mousePress(display, Qt::LeftButton, {}, displayCentre());
    QVERIFY(VTFState.Dragging);
    const QPoint saved = VTFState.SavedCursor;
    QCOMPARE(saved, display->mapToGlobal(displayCentre()));
    QCursor::setPos(saved + QPoint(10, 0));
    grab();
    QCOMPARE(View3D.RotY, 3.0f);
    QCOMPARE(QCursor::pos(), saved);
    grab();  // no movement: no turn
    QCOMPARE(View3D.RotY, 3.0f);
    QTest::mouseRelease(display, Qt::LeftButton, {}, displayCentre());
    QVERIFY(!VTFState.Dragging);
    VTF_Switch3D();
    QVERIFY(!View3D.Mode3D);
    QCOMPARE(VTFState.Zoom, zoom);
    QCOMPARE(VTFState.PanX, panX);
  }

  void animationPlaysFromTheOpenAndStopsAtClose() {
    vtftest::VtfSpec still;
    win_->VV_FileProc(writeVtf(still, "still.vtf"));
    win_->VTF_PlayFrames();
    QVERIFY(!win_->Timer_Frame->isActive());
    win_->VTF_NextFrame();
    QCOMPARE(VTFState.Frame, 0);

    vtftest::VtfSpec spec;
    spec.width = spec.height = 8;
    spec.frames = 3;
    Options.FrameRate = 40;
    win_->VV_FileProc(writeVtf(spec, "anim.vtf"));
    QVERIFY(win_->Timer_Frame->isActive());
    QCOMPARE(win_->Timer_Frame->interval(), 40);
    win_->Timer_FrameTimer();
    QCOMPARE(VTFState.Frame, 1);
    win_->VTF_PrevFrame();
    win_->VTF_PrevFrame();
    QCOMPARE(VTFState.Frame, 2);
    win_->VTF_Close();
    QVERIFY(!win_->Timer_Frame->isActive());
    win_->Timer_FrameTimer();  // not loaded: nothing decodes
    QCOMPARE(VTFState.Frame, 2);
  }

  // Save As through the dialog: a .vtf copy and BMP exports, with the animation going on; a
  // typed extension of one of the types chooses that type, any other gets the chosen type's.
  void saveAsCopiesOrExports() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 8;
    spec.frames = 2;
    const QString source = writeVtf(spec, "two.vtf");
    win_->VV_FileProc(source);
    QVERIFY(win_->Timer_Frame->isActive());
    struct Case { int filter; const char* typed; const char* written; } cases[] = {
        {0, "copy", "copy.vtf"}, {0, "shot.bmp", "shot_0_0_0.bmp"}, {0, "notes.xyz", "notes.xyz.vtf"},
        {1, "pic", "pic_0_0_0.bmp"}};
    for (const auto& c : cases) {
      const QString typed = data_->filePath(c.typed);
      // Answers the dialog once it shows.
      QTimer answer;
      answer.setInterval(50);
      connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->reject();  // fail, don't hang
          auto* dialog = qobject_cast<QFileDialog*>(w);
          if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
          dialog->setProperty("answered", true);
          dialog->selectNameFilter(dialog->nameFilters().value(c.filter));
          dialog->selectFile(typed);
          if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(typed);
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
      });
      answer.start();
      win_->VTF_SaveAs();
      QVERIFY2(QFileInfo::exists(data_->filePath(c.written)), qPrintable(QDir(data_->path()).entryList().join(" ") + QString(" boxes %1").arg(boxes_)));
      QVERIFY(win_->Timer_Frame->isActive());
    }
    QFile a(source), b(data_->filePath("copy.vtf"));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    QVERIFY(!QFileInfo::exists(data_->filePath("shot.vtf")));
    QCOMPARE(boxes_, 0);
  }

  void clipboardGetsTheShownLevel() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 32;
    spec.mipmaps = 6;
    spec.flags = 0x2000;
    win_->VV_FileProc(writeVtf(spec, "mips.vtf"));
    QVERIFY(VTFState.Loaded);
    VTFState.Mip = 3;
    win_->VTF_Get();
    win_->VTF_CopyToClipboard();
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), QSize(4, 4));
    QVERIFY(!image.hasAlphaChannel());
    bool rgba = false;
    const auto px = decodedLevel(rgba);
    QCOMPARE(image.pixel(1, 2) & 0xFFFFFF, texel(px, 4, 1, 2, rgba) & 0xFFFFFF);
  }
};

int main(int argc, char** argv) {
  qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  QApplication app(argc, argv);
  ViewerWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
