#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "system.h"

namespace {

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

TEST(SettingsFolder, FallsBackToTheUserFolderWhenTheDataFolderIsReadOnly) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  ScopedEnv env("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QTemporaryDir data;
  platform::SetDataFolderOverride(data.path());
  EXPECT_EQ(platform::SettingsFolder(), data.path() + '/');

  const QString missing = data.filePath("no/such/install");
  platform::SetDataFolderOverride(missing);
  const QString user = config.path() + "/morvane/";
  EXPECT_EQ(platform::SettingsFolder(), user);
  // Read from the install's copy until the user has one of their own.
  EXPECT_EQ(platform::SettingsFileForRead("Config.ini"), missing + "/Config.ini");
  EXPECT_EQ(platform::SettingsFileForWrite("Config.ini"), user + "Config.ini");
  EXPECT_TRUE(QFileInfo(user).isDir());
  QFile own(user + "Config.ini");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.close();
  EXPECT_EQ(platform::SettingsFileForRead("Config.ini"), user + "Config.ini");
  platform::SetDataFolderOverride({});
}

TEST(PrivateTempFolder, IsOursAloneAndRefusesAPlantedLink) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path()));
  const QString folder = platform::PrivateTempFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.startsWith(tmp.path() + "/"));
  EXPECT_TRUE(folder.endsWith('/'));
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(platform::PrivateTempFolder(), folder);

  // Someone else's folder, or a link to one, is not used.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QTemporaryDir elsewhere;
  const QString name = folder.chopped(1);
  ASSERT_EQ(symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(name).constData()), 0);
  EXPECT_TRUE(platform::PrivateTempFolder().isEmpty());
  QFile::remove(name);
  ASSERT_TRUE(QDir().mkdir(name));
  QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  EXPECT_TRUE(platform::PrivateTempFolder().isEmpty());
}

// A squatted private folder (a link, a folder others may enter, another user's folder) is not
// used, and nothing is written there: each task gets a fresh folder of its own, gone after.
TEST(TaskTempFolder, FallsBackToAFreshFolderWhenThePrivateOneIsSquatted) {
  QTemporaryDir tmp, elsewhere;
  ASSERT_TRUE(tmp.isValid() && elsewhere.isValid());
  ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path()));
  ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
  const QByteArray squatted = QFile::encodeName(tmp.path() + QStringLiteral("/morvane-%1").arg(geteuid()));
  struct Row {
    const char* what;
    bool (*plant)(const QByteArray& name, const QByteArray& target);
  } rows[] = {
      {"a link", [](const QByteArray& n, const QByteArray& t) { return symlink(t.constData(), n.constData()) == 0; }},
      {"mode 0777", [](const QByteArray& n, const QByteArray&) { return mkdir(n.constData(), 0700) == 0 && chmod(n.constData(), 0777) == 0; }},
      {"another owner", [](const QByteArray& n, const QByteArray&) {
         // Only root can give a folder away; everyone else checks the other two.
         return geteuid() != 0 || (mkdir(n.constData(), 0700) == 0 && chown(n.constData(), 65534, 65534) == 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QFile::remove(QFile::decodeName(squatted));
    rmdir(squatted.constData());
    ASSERT_TRUE(row.plant(squatted, QFile::encodeName(elsewhere.path())));
    QString path;
    {
      const platform::TaskTempFolder folder;
      path = folder.path();
      ASSERT_FALSE(path.isEmpty());
      EXPECT_TRUE(folder.isFresh());
      EXPECT_TRUE(path.startsWith(tmp.path() + "/morvane-"));
      EXPECT_NE(QFile::encodeName(path.chopped(1)), squatted);
      struct stat st {};
      ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_uid, geteuid());
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      QFile inside(path + "x.vtf");
      ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "a fresh folder goes with what it holds";
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
  }
  // Our own private folder is used as it is, and kept.
  QFile::remove(QFile::decodeName(squatted));
  rmdir(squatted.constData());
  {
    const platform::TaskTempFolder folder;
    EXPECT_FALSE(folder.isFresh());
    EXPECT_EQ(folder.path(), platform::PrivateTempFolder());
  }
  EXPECT_TRUE(QFileInfo(QFile::decodeName(squatted)).isDir());
}

}  // namespace
