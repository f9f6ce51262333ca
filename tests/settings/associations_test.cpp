// The association routines on the store in memory (every step and fault exactly), and the
// freedesktop store on a temporary home.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "association_store.h"
#include "associations.h"

using platform::MemoryRegistryStore;
using platform::RegistryError;
using platform::RegistryRoot;
using platform::XdgRegistryStore;

namespace {

const QString kExe = QStringLiteral("/opt/My Tools/Morvane");
const QString kFE = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts");

QStringList registeredVtf() {
  return {
      QStringLiteral("HKCR\\.vtf\\=Morvane.Vtf"),
      QStringLiteral("HKCR\\Morvane.Vtf\\=Valve Texture Format"),
      QStringLiteral("HKCR\\Morvane.Vtf\\DefaultIcon\\=\"/opt/My Tools/Morvane\",1"),
      QStringLiteral("HKCR\\Morvane.Vtf\\Shell\\Open\\Command\\=\"/opt/My Tools/Morvane\" \"%1\""),
      QStringLiteral("HKCU\\") + kFE + QStringLiteral("\\.vtf\\OpenWithProgids\\Morvane.Vtf="),
      QStringLiteral("HKCU\\") + kFE + QStringLiteral("\\.vtf\\UserChoice\\Progid=Morvane.Vtf"),
  };
}

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

}  // namespace

TEST(Associations, RegisterWritesEveryEntryWithThePathQuoted) {
  MemoryRegistryStore store;
  ASSERT_TRUE(REG_RegisterVTF(store, kExe));
  EXPECT_EQ(store.dump(), sorted(registeredVtf()));
  EXPECT_TRUE(REG_IsVTFAssociated(store));
  EXPECT_FALSE(REG_IsVMTAssociated(store));
}

TEST(Associations, RegisteringTwiceRecreatesTheUserChoice) {
  MemoryRegistryStore store;
  ASSERT_TRUE(REG_RegisterVMT(store, kExe));
  const QStringList first = store.dump();
  store.log.clear();
  ASSERT_TRUE(REG_RegisterVMT(store, kExe));
  EXPECT_EQ(store.dump(), first);
  const QString choice = QStringLiteral("HKCU\\") + kFE + QStringLiteral("\\.vmt\\UserChoice");
  const int deleted = store.log.indexOf(QStringLiteral("delete ") + choice);
  const int written = store.log.indexOf(QStringLiteral("write ") + choice + QStringLiteral("\\Progid=Morvane.Vmt"));
  ASSERT_GE(deleted, 0);
  EXPECT_GT(written, deleted);
}

TEST(Associations, UnregisterEmptiesTheExtensionAndDropsTheChoiceOnly) {
  MemoryRegistryStore store;
  ASSERT_TRUE(REG_RegisterVTF(store, kExe));
  REG_UnregisterVTF(store);
  QStringList expected = registeredVtf();
  expected[0] = QStringLiteral("HKCR\\.vtf\\=");
  expected.removeLast();
  EXPECT_EQ(store.dump(), sorted(expected));
  EXPECT_FALSE(REG_IsVTFAssociated(store));

  MemoryRegistryStore fresh;
  REG_UnregisterVMT(fresh);
  EXPECT_EQ(fresh.dump(), QStringList{QStringLiteral("HKCR\\.vmt\\=")});
}

TEST(Associations, TheTestCreatesAMissingChoiceAndComparesWithCase) {
  MemoryRegistryStore store;
  const QString choice = kFE + QStringLiteral("\\.vtf\\UserChoice");
  EXPECT_FALSE(REG_IsVTFAssociated(store));
  EXPECT_TRUE(store.keyExists(RegistryRoot::CurrentUser, choice));
  store.writeString(RegistryRoot::CurrentUser, choice, QStringLiteral("Progid"), QStringLiteral("morvane.vtf"));
  EXPECT_FALSE(REG_IsVTFAssociated(store));
  store.writeString(RegistryRoot::CurrentUser, choice, QStringLiteral("Progid"), QStringLiteral("Morvane.Vtf"));
  EXPECT_TRUE(REG_IsVTFAssociated(store));
  store.setBinaryValue(RegistryRoot::CurrentUser, choice, QStringLiteral("Progid"));
  EXPECT_THROW(REG_IsVTFAssociated(store), RegistryError);
}

TEST(Associations, AFailedRegistrationKeepsTheStepsDone) {
  MemoryRegistryStore store;
  store.setReadOnly(RegistryRoot::CurrentUser, true);
  QString error;
  EXPECT_FALSE(REG_RegisterVTF(store, kExe, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(store.dump(), sorted(registeredVtf().mid(0, 4)));

  MemoryRegistryStore locked;
  locked.setReadOnly(RegistryRoot::ClassesRoot, true);
  EXPECT_FALSE(REG_RegisterVMT(locked, kExe));
  EXPECT_TRUE(locked.dump().isEmpty());
  EXPECT_THROW(REG_UnregisterVMT(locked), RegistryError);
}

TEST(Associations, SwitchesRunInOrderAndOnlyExactOnesCount) {
  struct Case {
    QStringList args;
    bool matched, failed, vtf, vmt;
  };
  const Case cases[] = {
      {{QStringLiteral("-RegVtf")}, false, false, false, false},
      {{QStringLiteral("/regvtf"), QStringLiteral("a.vtf")}, false, false, false, false},
      {{QStringLiteral("-regvtf"), QStringLiteral("-regvmt")}, true, false, true, true},
      {{QStringLiteral("-regvtf"), QStringLiteral("-unregvtf")}, true, false, false, false},
      {{QStringLiteral("-unregvtf"), QStringLiteral("-regvtf")}, true, false, true, false},
      {{QStringLiteral("x.vtf"), QStringLiteral("-regvmt")}, true, false, false, true},
  };
  for (const Case& c : cases) {
    MemoryRegistryStore store;
    const SwitchRun run = REG_RunSwitches(c.args, store, kExe);
    const std::string name = c.args.join(' ').toStdString();
    EXPECT_EQ(run.matched, c.matched) << name;
    EXPECT_EQ(run.failed, c.failed) << name;
    EXPECT_EQ(REG_IsVTFAssociated(store), c.vtf) << name;
    EXPECT_EQ(REG_IsVMTAssociated(store), c.vmt) << name;
  }
}

TEST(Associations, AFailingSwitchFailsTheRunAndTheRestStillRun) {
  MemoryRegistryStore store;
  store.setReadOnly(RegistryRoot::ClassesRoot, true);
  const SwitchRun unreg = REG_RunSwitches({QStringLiteral("-unregvtf"), QStringLiteral("-regvtf")}, store, kExe);
  EXPECT_TRUE(unreg.matched);
  EXPECT_TRUE(unreg.failed);
  EXPECT_EQ(unreg.messages.size(), 2);
}

// ---------------------------------------------------------------- the freedesktop store

TEST(DesktopEntry, ExecQuotesAndEscapesThePath) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/morvane", R"("/usr/bin/morvane" %f)"},
      {"/opt/My Tools/morvane", R"("/opt/My Tools/morvane" %f)"},
      {"/opt/a\"b/morvane", R"("/opt/a\\"b/morvane" %f)"},
      {"/opt/$HOME/`x`/morvane", R"("/opt/\\$HOME/\\`x\\`/morvane" %f)"},
      {"/opt/a\\b/morvane", R"("/opt/a\\\\b/morvane" %f)"},
      {"/opt/100%/morvane", R"("/opt/100%%/morvane" %f)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::DesktopExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
  EXPECT_FALSE(platform::DesktopExecLine(QStringLiteral("/opt/a\nb")).has_value());
}

TEST(DesktopEntry, MimeAppsListIsEditedInPlace) {
  const QByteArray original =
      "# mine\n[Default Applications]\nimage/png=eog.desktop\n\n[Other]\nkey=value\n";
  platform::MimeAppsList list(original);
  list.setValue(QStringLiteral("Default Applications"), QStringLiteral("image/x-vtf"), QStringLiteral("morvane.desktop"));
  list.setValue(QStringLiteral("Added Associations"), QStringLiteral("image/x-vtf"), QStringLiteral("morvane.desktop;"));
  EXPECT_EQ(list.bytes(),
            QByteArray("# mine\n[Default Applications]\nimage/png=eog.desktop\nimage/x-vtf=morvane.desktop\n\n"
                       "[Other]\nkey=value\n\n[Added Associations]\nimage/x-vtf=morvane.desktop;\n"));
  list.removeKey(QStringLiteral("Default Applications"), QStringLiteral("image/x-vtf"));
  list.setValue(QStringLiteral("Default Applications"), QStringLiteral("image/png"), QStringLiteral("gimp.desktop"));
  EXPECT_EQ(list.value(QStringLiteral("Default Applications"), QStringLiteral("image/png")), QStringLiteral("gimp.desktop"));
  EXPECT_FALSE(list.value(QStringLiteral("Default Applications"), QStringLiteral("image/x-vtf")).has_value());
}

class XdgStore : public ::testing::Test {
 protected:
  XdgStore() { qunsetenv("XDG_CURRENT_DESKTOP"); }
  QTemporaryDir home;
  QString data() const { return home.filePath(QStringLiteral("data")); }
  QString config() const { return home.filePath(QStringLiteral("config")); }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeList(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(config());
    QFile f(config() + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(XdgStore, RegistersBothTypesAndRemovesExactlyWhatItAdded) {
  const QByteArray foreign = "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\nimage/png=gimp.desktop;\n";
  writeList(QStringLiteral("mimeapps.list"), foreign);
  {
    XdgRegistryStore store(data(), config());
    const SwitchRun run = REG_RunSwitches({QStringLiteral("-regvtf"), QStringLiteral("-regvmt")}, store, kExe);
    EXPECT_TRUE(run.matched);
    EXPECT_TRUE(run.failed == run.messages.join(' ').contains(QStringLiteral("update-mime-database")))
        << run.messages.join('\n').toStdString();
  }
  // A new run sees what the last one wrote.
  XdgRegistryStore store(data(), config());
  EXPECT_TRUE(REG_IsVTFAssociated(store));
  EXPECT_TRUE(REG_IsVMTAssociated(store));
  const QByteArray list = read(store.mimeAppsPath());
  EXPECT_TRUE(list.contains("text/plain=gedit.desktop\n"));
  EXPECT_TRUE(list.contains("image/png=gimp.desktop;\n"));
  EXPECT_TRUE(list.contains("image/x-vtf=morvane.desktop\n"));
  const QByteArray entry = read(store.desktopFilePath());
  EXPECT_TRUE(entry.contains("Exec=\"/opt/My Tools/Morvane\" %f\n")) << entry.toStdString();
  EXPECT_TRUE(entry.contains("MimeType=image/x-vtf;text/x-vmt;\n"));
  const QByteArray package = read(store.mimePackagePath());
  EXPECT_TRUE(package.contains("<glob pattern=\"*.vtf\"/>"));
  EXPECT_TRUE(package.contains("<sub-class-of type=\"text/plain\"/>"));
  EXPECT_TRUE(QFile::exists(store.iconPath(QStringLiteral("morvane-vtf"), 48, false)));
  EXPECT_TRUE(QFile::exists(store.iconPath(QStringLiteral("morvane"), 48, true)));
  if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
    EXPECT_TRUE(read(data() + QStringLiteral("/mime/globs2")).contains(":image/x-vtf:*.vtf"));
  }
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (!validate.isEmpty()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(validate, {store.desktopFilePath()});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  }

  REG_RunSwitches({QStringLiteral("-unregvtf"), QStringLiteral("-unregvmt")}, store, kExe);
  EXPECT_EQ(read(store.mimeAppsPath()), foreign);
  EXPECT_FALSE(QFile::exists(store.mimePackagePath()));
  EXPECT_FALSE(QFile::exists(store.desktopFilePath()));
  EXPECT_FALSE(QFile::exists(store.iconPath(QStringLiteral("morvane-vtf"), 48, false)));
  EXPECT_FALSE(REG_IsVTFAssociated(store));
}

// Lines of other programs keep their bytes, whatever their encoding and line breaks.
TEST_F(XdgStore, RegisterThenUnregisterGivesBackTheListByteForByte) {
  const struct {
    const char* what;
    QByteArray list;
  } cases[] = {
      {"both groups there, with comments and bytes that are not UTF-8",
       QByteArray("# caf\xe9 \xff\xfe\n[Default Applications]\ntext/plain=gedit.desktop\n# \xc3(\n\n"
                  "[Added Associations]\nimage/png=gimp\xa0.desktop;\r\n\n[Other \xe9]\nk\xe9y=v\xe9lue\n")},
      {"our types already listing other programs",
       QByteArray("[Added Associations]\nimage/x-vtf=caf\xe9.desktop;\ntext/x-vmt=a.desktop;\xff.desktop;\n")},
      {"neither group there", QByteArray("# only a comment \xe9\n[Other]\nkey=\xe9\n")},
      {"an empty file", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    const QString configHome = folder.filePath(QStringLiteral("config"));
    QDir().mkpath(configHome);
    QFile list(configHome + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(c.list);
    list.close();
    XdgRegistryStore store(folder.filePath(QStringLiteral("data")), configHome);
    REG_RunSwitches({QStringLiteral("-regvtf"), QStringLiteral("-regvmt")}, store, kExe);
    ASSERT_TRUE(REG_IsVTFAssociated(store));
    ASSERT_TRUE(REG_IsVMTAssociated(store));
    REG_RunSwitches({QStringLiteral("-unregvtf"), QStringLiteral("-unregvmt")}, store, kExe);
    EXPECT_FALSE(REG_IsVTFAssociated(store));
    EXPECT_EQ(read(store.mimeAppsPath()), c.list);
  }
}

TEST_F(XdgStore, ReadsTheChoiceInLookupOrderAndRefusesOtherKeys) {
  XdgRegistryStore store(data(), config());
  ASSERT_TRUE(REG_RegisterVTF(store, kExe));
  EXPECT_TRUE(REG_IsVTFAssociated(store));
  // A desktop's own list comes first: another handler chosen there wins.
  writeList(QStringLiteral("testdesk-mimeapps.list"), "[Default Applications]\nimage/x-vtf=other.desktop;\n");
  qputenv("XDG_CURRENT_DESKTOP", "TestDesk");
  EXPECT_FALSE(REG_IsVTFAssociated(store));
  EXPECT_EQ(store.readString(RegistryRoot::CurrentUser, kFE + QStringLiteral("\\.vtf\\UserChoice"), QStringLiteral("Progid")),
            QStringLiteral("other.desktop"));
  qunsetenv("XDG_CURRENT_DESKTOP");
  EXPECT_TRUE(REG_IsVTFAssociated(store));

  EXPECT_THROW(store.writeString(RegistryRoot::ClassesRoot, QStringLiteral(".png"), QString(), QStringLiteral("x")),
               RegistryError);
  EXPECT_THROW(store.writeString(RegistryRoot::ClassesRoot, QStringLiteral(".vtf"), QString(), QStringLiteral("Other.Id")),
               RegistryError);
  EXPECT_THROW(store.writeString(RegistryRoot::ClassesRoot, QStringLiteral("Morvane.Vtf\\Shell\\Open\\Command"), QString(),
                                 QStringLiteral("sh -c evil")),
               RegistryError);
}

TEST_F(XdgStore, AnUnwritableConfigFolderFailsTheRegistration) {
  QFile blocker(config());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  XdgRegistryStore store(data(), config());
  const SwitchRun run = REG_RunSwitches({QStringLiteral("-regvtf")}, store, kExe);
  EXPECT_TRUE(run.failed);
  EXPECT_FALSE(run.messages.isEmpty());
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
