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

}  // namespace
