// "Show in folder" on a desktop bus of the test's own: with a file manager on it the texture is
// shown through the file manager's ShowItems call, without one the folder is opened instead.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "main_window_fixture.h"

namespace {

constexpr char kService[] = "org.freedesktop.FileManager1";

// A file manager that only remembers what it was asked to show. It lives in a thread of its
// own: the program waits for the reply on the main thread.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList shown() {
    QMutexLocker lock(&mutex_);
    return shown_;
  }
  void clear() {
    QMutexLocker lock(&mutex_);
    shown_.clear();
  }
 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    QMutexLocker lock(&mutex_);
    shown_ << uris.join(',') + QStringLiteral(" startup \"") + startupId + QLatin1Char('"');
  }

 private:
  QMutex mutex_;
  QStringList shown_;
};

// The bus: a dbus-daemon of our own with a configuration that starts no services.
struct PrivateBus {
  QTemporaryDir dir;
  long pid = 0;
  QString address;

  bool start() {
    if (!dir.isValid()) return false;
    address = QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("bus"));
    const QByteArray config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>" +
        address.toUtf8() +
        "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
        "</policy></busconfig>\n";
    QFile file(dir.filePath(QStringLiteral("bus.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) return false;
    file.close();
    const std::string command = "dbus-daemon --fork --print-pid=1 --config-file=" +
                                QFile::encodeName(dir.filePath(QStringLiteral("bus.conf"))).toStdString();
    FILE* out = popen(command.c_str(), "r");
    if (!out) return false;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    pid = read ? std::strtol(line, nullptr, 10) : 0;
    return pid > 0;
  }

  ~PrivateBus() {
    if (pid > 0) kill(static_cast<pid_t>(pid), SIGTERM);
  }
};

}  // namespace

class ShowInFolderTest : public QObject {
  Q_OBJECT
  mwtest::Fixture f_;
  QThread thread_;
  FakeFileManager* manager_ = nullptr;
  QDBusConnection bus_{QStringLiteral("unused")};

 private slots:
  void initTestCase() {
    bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file manager"));
    QVERIFY2(bus_.isConnected(), "the test's own bus did not answer");
    manager_ = new FakeFileManager;
    manager_->moveToThread(&thread_);
    thread_.start();
    QVERIFY(bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager_,
                                QDBusConnection::ExportAllSlots));
  }

  void cleanupTestCase() {
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file manager"));
    thread_.quit();
    thread_.wait();
    delete manager_;
  }

  void init() { f_.init(); }
  void cleanup() { f_.cleanup(); }

  void showsTheTexture_data() {
    QTest::addColumn<bool>("fileManager");
    QTest::addColumn<QString>("texture");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");
    QTest::newRow("a file manager on the bus") << true << "on disk" << "<root>b.vtf startup \"\"" << "";
    QTest::newRow("no file manager on the bus") << false << "on disk" << "" << "<root>/";
    QTest::newRow("a texture no longer on disk") << true << "gone" << "" << "";
    QTest::newRow("no file manager, no longer on disk") << false << "gone" << "" << "";
    // A texture out of a package has no folder: a file of its name where the program runs is
    // not it.
    QTest::newRow("a texture out of a package") << true << "in a package" << "" << "";
    QTest::newRow("no file manager, out of a package") << false << "in a package" << "" << "";
  }

  void showsTheTexture() {
    QFETCH(bool, fileManager);
    QFETCH(QString, texture);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    if (fileManager)
      QVERIFY(bus_.registerService(QString::fromLatin1(kService)));
    else
      bus_.unregisterService(QString::fromLatin1(kService));
    QTRY_COMPARE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(kService)).value(),
                 fileManager);
    manager_->clear();
    QVERIFY(f_.start());
    f_.prepare(QStringLiteral("texture"));
    const QString stray = QDir::current().filePath(QStringLiteral("b.vtf"));
    if (texture == "gone") QVERIFY(QFile::remove(f_.root + QStringLiteral("b.vtf")));
    if (texture == "in a package") {
      VTFState.FilePath.clear();
      writeFile(stray, "VTF");
    }
    f_.win->Item(QStringLiteral("PMI_0007"))->trigger();
    if (texture == "in a package") QFile::remove(stray);
    const QString rootUrl = QUrl::fromLocalFile(f_.root).toString();
    QCOMPARE(manager_->shown().join(" | ").replace(rootUrl, "<root>"), shown);
    QCOMPARE(f_.snapshot().value("opened"), opened);
  }
};

int main(int argc, char** argv) {
  // The bus comes first: Qt reads its address once, at the first use of the session bus.
  PrivateBus bus;
  if (!bus.start()) {
    std::fprintf(stderr, "FAIL: dbus-daemon could not be started (scripts/setup.sh installs it)\n");
    return 1;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
  QApplication app(argc, argv);
  ShowInFolderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "show_in_folder_test.moc"
