#include "saveas.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "fake_vtflib.h"
#include "system.h"
#include "tiny_disk.h"
#include "unprivileged.h"

static tiny_disk::PrivateMounts privateMounts;

using namespace viewer;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

Bytes bytesOf(const char* s) { return Bytes(s, s + strlen(s)); }

}  // namespace

class SaveAsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QString at(const QString& name) const { return dir.filePath(name); }

  // Hooks whose dialog answers with a fixed name and filter and records what was converted.
  SaveAsHooks hooks(const QString& name, int filter, QStringList* converted = nullptr) {
    SaveAsHooks h;
    h.dialog = [name, filter](QString& n, int& f) {
      n = name;
      f = filter;
      return true;
    };
    h.convert = [converted](const std::string& src, const std::string& out, const std::string& base, uint8_t code,
                            const ClaimNames&) {
      if (converted) *converted << QString("%1|%2|%3|%4").arg(src.c_str(), out.c_str(), base.c_str()).arg(code);
      return true;
    };
    h.rebind = [] { return true; };
    h.tempDir = dir.filePath("private").toStdString();
    QDir().mkpath(QString::fromStdString(h.tempDir));
    return h;
  }

 private slots:
  void vtfReplacesAnExistingFileFromDiskAndFromAPackage() {
    writeAll(at("src.vtf"), "texture bytes");
    writeAll(at("out.vtf"), "old");
    runSaveAs(hooks(at("out.bmp"), 1), (dir.path() + "/").toStdString(), "src.vtf", true, bytesOf("ignored"));
    QCOMPARE(readAll(at("out.vtf")), QByteArray("texture bytes"));
    // A package texture: the held bytes, also once the package has closed.
    runSaveAs(hooks(at("out.vtf"), 1), "", "item.vtf", true, bytesOf("package bytes"));
    QCOMPARE(readAll(at("out.vtf")), QByteArray("package bytes"));
  }

  void savingOntoItselfKeepsTheFile() {
    writeAll(at("self.vtf"), "only copy");
    QString error;
    SaveAsHooks h = hooks(at("self.vtf"), 1);
    h.showError = [&](const QString& m) { error = m; };
    runSaveAs(h, (dir.path() + "/").toStdString(), "self.vtf", true, bytesOf(""));
    QCOMPARE(readAll(at("self.vtf")), QByteArray("only copy"));
    QVERIFY(error.isEmpty());
  }

  // Onto itself where neither the file nor its folder may be written, as in a game's install
  // folder: nothing to do, and nothing to report.
  void savingOntoItselfInAReadOnlyFolderKeepsTheFile() {
    QTemporaryDir top;
    const QString folder = top.filePath("game"), self = folder + "/self.vtf";
    QVERIFY(QDir().mkpath(folder));
    writeAll(self, "only copy");
    QVERIFY(::chmod(QFile::encodeName(self).constData(), 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QString error;
    SaveAsHooks h = hooks(self, 1);
    h.showError = [&](const QString& m) { error = m; };
    {
      const UnprivilegedScope user({top.path().toStdString()});
      QVERIFY2(user.ok(), user.error().c_str());
      runSaveAs(h, (folder + "/").toStdString(), "self.vtf", true, bytesOf(""));
    }
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QCOMPARE(readAll(self), QByteArray("only copy"));
    QCOMPARE(error, QString());
  }

  void exportsPassTheFormatCodeAndPackageBytesGoToTheTemporaryFolder() {
    QStringList converted;
    const std::string folder = (dir.path() + "/").toStdString();
    for (int filter = 2; filter <= 5; ++filter) runSaveAs(hooks(at("pic.xyz"), filter, &converted), folder, "a.vtf", true, bytesOf(""));
    const QString src = dir.path() + "/a.vtf|" + dir.path() + "/|pic|";
    QCOMPARE(converted, QStringList({src + "0", src + "2", src + "1", src + "3"}));

    converted.clear();
    SaveAsHooks h = hooks(at("pic.bmp"), 2, &converted);
    runSaveAs(h, "", "item.vtf", true, bytesOf("held bytes"));
    const QString temp = QString::fromStdString(h.tempDir) + "/pic.vtf";
    QCOMPARE(converted, QStringList({temp + "|" + dir.path() + "/|pic|0"}));
    QCOMPARE(readAll(temp), QByteArray("held bytes"));  // left behind
  }

  // Someone else holds the private temporary folder's name: a package texture exported as an
  // image still goes through a .vtf of our own, and the user's own .vtf beside the image stays.
  void aSquattedTemporaryFolderLeavesTheOutputFolderAlone() {
    QTemporaryDir tmp, squatter;
    const QByteArray oldTmp = qgetenv("TMPDIR"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString squatted = tmp.path() + QStringLiteral("/morvane-%1").arg(geteuid());
    QVERIFY(QFile::link(squatter.path(), squatted));
    writeAll(at("pic.vtf"), "the user's own texture");
    QStringList converted;
    QString error;
    QByteArray exported;
    std::string tempDir;
    {
      const platform::TaskTempFolder temp;
      tempDir = temp.path().toStdString();
      SaveAsHooks h = hooks(at("pic.bmp"), 2, &converted);
      h.tempDir = tempDir;
      h.showError = [&](const QString& m) { error = m; };
      h.convert = [&](const std::string& src, const std::string&, const std::string&, uint8_t, const ClaimNames&) {
        exported = readAll(QString::fromStdString(src));
        converted << QString::fromStdString(src);
        return true;
      };
      runSaveAs(h, "", "item.vtf", true, bytesOf("held bytes"));
    }
    qputenv("TMPDIR", oldTmp);
    if (!oldRuntime.isEmpty()) qputenv("XDG_RUNTIME_DIR", oldRuntime);
    QVERIFY(error.isEmpty());
    QCOMPARE(converted.size(), 1);
    QVERIFY(!converted[0].startsWith(dir.path()));
    QCOMPARE(exported, QByteArray("held bytes"));
    QCOMPARE(readAll(at("pic.vtf")), QByteArray("the user's own texture"));
    QVERIFY(QDir(squatter.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(QString::fromStdString(tempDir)));
  }

  void aFailedSaveSaysSo() {
    QString error;
    SaveAsHooks h = hooks(at("no/such/folder/x.vtf"), 1);
    h.showError = [&](const QString& m) { error = m; };
    runSaveAs(h, "", "item.vtf", true, bytesOf("bytes"));
    QCOMPARE(error, QString("Cannot create file \"%1\"").arg(at("no/such/folder/x.vtf")));
    h = hooks(at("x.bmp"), 2);
    h.convert = [](auto&&...) { return false; };
    h.showError = [&](const QString& m) { error = m; };
    writeAll(at("src.vtf"), "t");
    runSaveAs(h, (dir.path() + "/").toStdString(), "src.vtf", true, bytesOf(""));
    QCOMPARE(error, QString("Cannot create file \"%1\"").arg(at("x.bmp")));
  }

  void aFullDiskKeepsTheOldVtfAndSaysSo() {
    TinyDisk disk;
    QVERIFY2(disk.ok(), disk.error().c_str());
    const QString target = QString::fromStdString(disk.file("out.vtf"));
    writeAll(target, "old texture");
    writeAll(at("src.vtf"), QByteArray(20000, 't'));
    QVERIFY(disk.fill());
    struct Case { const char* what; std::string folder; } cases[] = {
        {"copy of a file", (dir.path() + "/").toStdString()},
        {"bytes of a package item", ""},
    };
    for (const auto& c : cases) {
      QString error;
      SaveAsHooks h = hooks(target, 1);
      h.showError = [&](const QString& m) { error = m; };
      runSaveAs(h, c.folder, "src.vtf", true, Bytes(20000, 'p'));
      QVERIFY2(error == QString("Cannot create file \"%1\"").arg(target), c.what);
      QVERIFY2(readAll(target) == "old texture", c.what);
      QVERIFY2(QDir(QString::fromStdString(disk.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                   QStringList({".filler", "out.vtf"}),
               c.what);
    }
  }

  void everyNameThatWouldBeReplacedIsAskedAbout() {
    writeAll(at("src.vtf"), "t");
    writeAll(at("shot_0_0_1.bmp"), "old frame");
    writeAll(at("shot.vtf"), "old vtf");
    const std::string folder = (dir.path() + "/").toStdString();
    struct Case {
      const char* what;
      const char* chosen;
      int filter;
      bool answer;
      QStringList asked;
      bool written;
    } cases[] = {
        {"frames, declined", "shot.bmp", 2, false, {at("shot_0_0_1.bmp")}, false},
        {"frames, accepted", "shot.bmp", 2, true, {at("shot_0_0_1.bmp")}, true},
        {"vtf under another extension", "shot.bmp", 1, false, {at("shot.vtf")}, false},
        {"the name the dialog asked about", "shot.vtf", 1, false, {}, true},
    };
    for (const auto& c : cases) {
      QStringList asked;
      bool converted = false;
      QString error;
      SaveAsHooks h = hooks(at(c.chosen), c.filter);
      h.confirmReplace = [&](const QStringList& names) {
        asked = names;
        return c.answer;
      };
      h.convert = [&](const std::string&, const std::string& out, const std::string& base, uint8_t,
                      const ClaimNames& claim) {
        const std::vector<std::string> names{out + base + "_0_0_0.bmp", out + base + "_0_0_1.bmp"};
        converted = claim(names);
        return converted;
      };
      h.showError = [&](const QString& m) { error = m; };
      runSaveAs(h, folder, "src.vtf", true, bytesOf("package"));
      QVERIFY2(asked == c.asked, c.what);
      QVERIFY2(error.isEmpty(), c.what);  // declining is no failure
      if (c.filter == 1) QVERIFY2((readAll(at("shot.vtf")) == "t") == c.written, c.what);
      else QVERIFY2(converted == c.written, c.what);
      writeAll(at("shot.vtf"), "old vtf");
    }
  }

  void theAnimationIsRestoredOnEveryPath() {
    writeAll(at("src.vtf"), "t");
    const std::string folder = (dir.path() + "/").toStdString();
    QTimer timer;
    timer.setInterval(40);
    struct Case { const char* what; bool playing, cancel, throws, bindOk, playingAfter; } cases[] = {
        {"playing", true, false, false, true, true},
        {"stopped", false, false, false, true, false},
        {"cancelled", true, true, false, true, true},
        {"export throws", true, false, true, true, true},
        {"rebind fails", true, false, false, false, false},
    };
    for (const auto& c : cases) {
      if (c.playing) timer.start(); else timer.stop();
      SaveAsHooks h = hooks(at("y.bmp"), 2);
      h.frameTimer = &timer;
      int binds = 0;
      h.rebind = [&] { ++binds; return c.bindOk; };
      bool stoppedDuring = false;
      h.convert = [&](auto&&...) -> bool {
        stoppedDuring = !timer.isActive();
        if (c.throws) throw std::runtime_error("export failed");
        return true;
      };
      if (c.cancel) h.dialog = [](QString&, int&) { return false; };
      runSaveAs(h, folder, "src.vtf", true, bytesOf(""));
      QVERIFY2(timer.isActive() == c.playingAfter, c.what);
      QCOMPARE(timer.interval(), 40);
      QVERIFY2(binds == (c.cancel ? 0 : 1), c.what);
      if (!c.cancel) QVERIFY2(stoppedDuring, c.what);
    }
  }

  void clipboardHoldsTheShownLevelWithoutAlpha() {
    viewer_test::FakeImage img;
    img.width = img.height = 64;
    img.mips = 7;
    img.flags = 0x2000;  // decoded with alpha for the display
    viewer_test::DocState st;
    Bytes bytes(8, 'x');
    openTexture(viewer_test::FakeVl{&img}, st, "", bytes);
    struct : Uploader {
      void upload2D(const uint8_t*, int, int, bool) override {}
      void beginCube() override {}
      void uploadCubeFace(int, const uint8_t*, int, int, bool) override {}
      void endCube() override {}
    } none;
    st.Mip = 3;
    getTexture(viewer_test::FakeVl{&img}, st, false, none);
    const QImage image = clipboardImage(viewer_test::FakeVl{&img}, st);
    QCOMPARE(image.size(), QSize(8, 8));
    QVERIFY(!image.hasAlphaChannel());
    QCOMPARE(img.convertTargets.back(), 2);
    // The fake fills byte i with i: R, G, B as they come, no swap.
    QCOMPARE(image.pixel(0, 0), qRgb(0, 1, 2));
    QCOMPARE(image.pixel(1, 0), qRgb(3, 4, 5));
    QCOMPARE(image.pixel(0, 1), qRgb(24, 25, 26));
    st.Loaded = false;
    QVERIFY(clipboardImage(viewer_test::FakeVl{&img}, st).isNull());
  }
};

QTEST_MAIN(SaveAsTest)
#include "saveas_test.moc"
